import QtQuick
import QtQuick.Controls
import Velloria

// One icon button of a multi-select bar; `label` names it for tooltips and
// assistive tools.
ToolButton {
    id: button

    property string glyph: ""
    property string label: ""

    text: glyph
    font.pixelSize: 26
    palette.buttonText: Theme.dark ? "white" : "black"
    Accessible.name: label
    ToolTip.visible: hovered
    ToolTip.text: label
    ToolTip.delay: 600
}
