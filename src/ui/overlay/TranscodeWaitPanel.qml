import QtQuick
import QtQuick.Controls
import Velloria

// The wait for the server's transcoded stream: the loading box with its text
// and, inside it, a button that gives up waiting (the song then plays as it
// is). Black at 90 % with corner radius 8, as the loading box; a faint edge
// keeps it apart from a dark page.
Rectangle {
    id: panel
    objectName: "transcodeWaitPanel"

    property string text: ""

    width: Math.max(column.implicitWidth + 32, 200)
    height: column.implicitHeight + 32
    radius: 8
    color: "#E6000000"
    border.width: 1
    border.color: "#3DFFFFFF"

    Accessible.role: Accessible.ProgressBar
    Accessible.name: text

    Column {
        id: column
        anchors.centerIn: parent
        spacing: 16

        ProgressRing {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 20
            height: 20
            strokeWidth: 2.5
            color: "white"
            running: panel.visible
        }

        Label {
            anchors.horizontalCenter: parent.horizontalCenter
            text: panel.text
            textFormat: Text.PlainText
            font.pixelSize: 14
            color: "white"
        }

        DialogButton {
            objectName: "stopWaitingButton"
            anchors.horizontalCenter: parent.horizontalCenter
            implicitHeight: 36
            leftPadding: 20
            rightPadding: 20
            focus: true
            font.pixelSize: 16
            text: AppTexts.pick("不再等待", "Play now")
            fillColor: "#3DFFFFFF"
            labelColor: "white"
            onClicked: ModalOverlayNotifier.close(false)
        }
    }
}
