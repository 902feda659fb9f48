import QtQuick
import QtQuick.Controls
import Velloria

// A small icon button of a library tool card: "copy", "play", "add" or
// "info".
ToolButton {
    id: button

    property string glyphName
    property string label
    property color glyphColor: Theme.colors.onSurfaceVariant

    implicitWidth: 36
    implicitHeight: 36
    Accessible.name: label
    ToolTip.visible: hovered && label.length > 0
    ToolTip.text: label
    ToolTip.delay: 600

    contentItem: Item {
        PlayerGlyph {
            anchors.centerIn: parent
            visible: button.glyphName !== "info"
            name: button.glyphName
            size: 20
            color: button.glyphColor
        }
        MenuGlyph {
            anchors.centerIn: parent
            visible: button.glyphName === "info"
            name: "info"
            size: 20
            color: button.glyphColor
        }
    }
}
