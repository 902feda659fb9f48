import QtQuick
import QtQuick.Controls
import Velloria

// A piece of running text that acts as a link, in the theme's primary colour.
Label {
    id: link
    signal activated()

    textFormat: Text.PlainText
    color: Theme.colors.primary
    font.underline: area.containsMouse
    Accessible.role: Accessible.Link
    Accessible.name: text
    Accessible.onPressAction: link.activated()

    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: link.activated()
    }
}
