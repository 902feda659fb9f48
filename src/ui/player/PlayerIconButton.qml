import QtQuick
import QtQuick.Controls

// A round icon button of the player bar and the panel.
AbstractButton {
    id: button
    property string glyph
    property real glyphSize: 24
    property color color: "white"
    // The background; transparent for none.
    property color fill: "transparent"
    property real box: 40

    implicitWidth: box
    implicitHeight: box
    hoverEnabled: true
    focusPolicy: Qt.TabFocus
    opacity: enabled ? 1 : 0.4

    background: Rectangle {
        radius: width / 2
        color: button.hovered && button.enabled
               ? Qt.rgba(button.color.r, button.color.g, button.color.b, 0.12) : button.fill
    }
    contentItem: Item {
        PlayerGlyph {
            anchors.centerIn: parent
            size: button.glyphSize
            name: button.glyph
            color: button.color
        }
    }
}
