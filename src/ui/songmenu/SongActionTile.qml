import QtQuick
import QtQuick.Controls
import Velloria

// One tile of the song menu: a rounded square holding the icon button, the
// label under it on one line, faded at its end.
Item {
    id: tile
    property string icon
    property string label
    property color tileColor: "#62FFFFFF"
    property bool disabled: false
    property bool mirrorIcon: false
    signal activated()

    Column {
        anchors.centerIn: parent
        width: parent.width - 16
        spacing: 6

        AbstractButton {
            id: button
            objectName: "tileButton"
            anchors.horizontalCenter: parent.horizontalCenter
            width: Math.min(parent.width, 52)
            height: width
            enabled: !tile.disabled
            Accessible.name: tile.label
            Accessible.role: Accessible.Button
            onClicked: tile.activated()

            background: Rectangle {
                radius: 20
                color: tile.tileColor
                border.width: button.visualFocus ? 2 : 0
                border.color: Theme.colors.primary
                Rectangle {
                    anchors.fill: parent
                    radius: parent.radius
                    color: Theme.colors.onSurface
                    opacity: button.down ? 0.12 : (button.hovered ? 0.06 : 0)
                }
            }
            contentItem: MenuGlyph {
                name: tile.icon
                size: 24
                mirrored: tile.mirrorIcon
                color: Theme.colors.onSurface
                opacity: tile.disabled ? 0.38 : 1
            }
        }

        Label {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: tile.label
            textFormat: Text.PlainText
            maximumLineCount: 1
            elide: Text.ElideRight
            font.pixelSize: 12
            color: Theme.colors.onSurface
            opacity: tile.disabled ? 0.38 : 1
        }
    }
}
