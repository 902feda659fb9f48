import QtQuick
import QtQuick.Controls
import Velloria

// The loading overlay's box: a white spinner, or a ring at the progress, and
// the text below it, on black at 90 % with corner radius 8.
Rectangle {
    id: box
    objectName: "loadingBox"

    property var progress: undefined
    property var text: undefined
    readonly property bool hasText: text !== undefined && text !== null

    width: column.implicitWidth + 32
    height: column.implicitHeight + 32
    radius: 8
    color: "#E6000000"

    Accessible.role: Accessible.ProgressBar
    Accessible.name: hasText ? text : AppTexts.pick("加载中", "Loading")

    Column {
        id: column
        anchors.centerIn: parent
        spacing: 16

        ProgressRing {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 20
            height: 20
            value: box.progress
            strokeWidth: box.progress === undefined || box.progress === null ? 2.5 : 4
            color: "white"
            running: box.visible
        }

        Label {
            anchors.horizontalCenter: parent.horizontalCenter
            visible: box.hasText
            text: box.hasText ? box.text : ""
            textFormat: Text.PlainText
            color: "white"
            font.pixelSize: 14
        }
    }
}
