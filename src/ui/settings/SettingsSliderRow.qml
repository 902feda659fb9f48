import QtQuick
import QtQuick.Controls
import Velloria

// A settings row with a title and the shown value on one line, a slider under
// it and an optional description. `moved` follows every step so the page can
// apply the value at once; `committed` comes once per change the user
// finishes: at the release of a drag, or right away for a step by key, which
// has no release. Pages save on `committed`, so no change is left unsaved and
// none is saved twice. A value outside the range shows at its nearest end and
// is reported only when the user moves it.
Item {
    id: row
    objectName: "settingsSliderRow"

    property string title: ""
    property string valueText: ""
    property string description: ""
    property real from: 0
    property real to: 1
    property real stepSize: 0
    property real value: 0
    property bool lastRow: false
    readonly property alias dragging: slider.pressed
    signal moved(real value)
    signal committed(real value)

    width: parent ? parent.width : 0
    implicitHeight: content.implicitHeight + 20

    Rectangle {
        visible: !row.lastRow
        anchors.bottom: parent.bottom
        x: 16
        width: parent.width - 16
        height: 1
        color: "#1FFFFFFF"
    }

    Column {
        id: content
        x: 16
        y: 10
        width: row.width - 32
        spacing: 4

        Item {
            width: parent.width
            height: Math.max(titleLabel.implicitHeight, valueLabel.implicitHeight)

            Label {
                id: titleLabel
                anchors.left: parent.left
                anchors.right: valueLabel.left
                anchors.rightMargin: 12
                text: row.title
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font.pixelSize: 15
                color: Theme.colors.onSurface
            }
            Label {
                id: valueLabel
                objectName: "settingsSliderValue"
                anchors.right: parent.right
                text: row.valueText
                textFormat: Text.PlainText
                font.pixelSize: 14
                color: Theme.colors.onSurfaceVariant
            }
        }

        Slider {
            id: slider
            objectName: "settingsSlider"
            width: parent.width
            from: row.from
            to: row.to
            stepSize: row.stepSize
            snapMode: row.stepSize > 0 ? Slider.SnapAlways : Slider.NoSnap
            value: row.value
            focusPolicy: Qt.StrongFocus
            Accessible.name: row.title
            Accessible.description: row.valueText

            // Set by a step taken while the handle is held, so that the
            // release reports the drag once.
            property bool movedWhilePressed: false

            onMoved: {
                row.moved(value)
                if (pressed)
                    movedWhilePressed = true
                else
                    row.committed(value)
            }
            onPressedChanged: {
                if (!pressed && movedWhilePressed) {
                    movedWhilePressed = false
                    row.committed(value)
                }
            }
        }

        Label {
            width: parent.width
            visible: row.description.length > 0
            text: row.description
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.pixelSize: 12
            color: Theme.colors.onSurfaceVariant
        }
    }
}
