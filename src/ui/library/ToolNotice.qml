import QtQuick
import QtQuick.Controls
import Velloria

// The orange reminder at the top of the library tool pages.
Rectangle {
    id: notice
    objectName: "toolNotice"

    property string text

    implicitHeight: label.implicitHeight + 24
    radius: 8
    color: "#FF9800"
    Accessible.role: Accessible.StaticText
    Accessible.name: text

    Label {
        id: label
        x: 12
        y: 12
        width: notice.width - 24
        text: notice.text
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font.pixelSize: 14
        color: "white"
    }
}
