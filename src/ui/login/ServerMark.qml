import QtQuick
import QtQuick.Controls

// A server kind's mark: a rounded tile of the kind's colour with its letters.
Rectangle {
    id: mark
    property string text: ""
    property real size: 40

    width: size
    height: size
    radius: size * 0.22
    Accessible.ignored: true

    Label {
        anchors.centerIn: parent
        text: mark.text
        textFormat: Text.PlainText
        color: "white"
        font.bold: true
        font.pixelSize: mark.size * (mark.text.length > 1 ? 0.36 : 0.5)
    }
}
