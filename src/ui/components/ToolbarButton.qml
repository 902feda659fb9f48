import QtQuick
import QtQuick.Controls
import Velloria

// A toolbar entry: a glyph, and a text beside it when it has one. `label` is
// the fixed name for tooltips and assistive tools.
ToolButton {
    id: button

    property string glyph: ""
    property int glyphSize: 18
    property real glyphRotation: 0
    property string label: ""
    property string caption: ""

    implicitHeight: 36
    leftPadding: 8
    rightPadding: 8
    Accessible.name: label
    ToolTip.visible: hovered && label.length > 0 && caption.length === 0
    ToolTip.text: label
    ToolTip.delay: 600

    contentItem: Row {
        spacing: 6

        Label {
            anchors.verticalCenter: parent.verticalCenter
            text: button.glyph
            font.pixelSize: button.glyphSize
            rotation: button.glyphRotation
            color: Theme.onAppBar
        }

        Label {
            anchors.verticalCenter: parent.verticalCenter
            visible: button.caption.length > 0
            text: button.caption
            textFormat: Text.PlainText
            font.pixelSize: 13
            color: Theme.onAppBar
        }
    }

    background: Rectangle {
        radius: 6
        color: Theme.onAppBar
        opacity: button.down ? 0.16 : button.hovered || button.visualFocus ? 0.08 : 0
    }
}
