import QtQuick
import QtQuick.Controls
import Velloria

// A full-width dialog button: a 20 px label on a round-ended fill.
Button {
    id: button

    property color fillColor: Theme.colors.primary
    property color labelColor: Theme.colors.onPrimary
    property bool busy: false

    implicitHeight: 44
    font.pixelSize: 20
    Accessible.name: text

    contentItem: Item {
        implicitWidth: label.implicitWidth
        implicitHeight: label.implicitHeight

        Label {
            id: label
            anchors.centerIn: parent
            text: button.text
            textFormat: Text.PlainText
            font: button.font
            color: button.labelColor
            opacity: button.enabled ? 1 : 0.5
        }

        ProgressRing {
            objectName: "busyIndicator"
            anchors.left: label.right
            anchors.leftMargin: 8
            anchors.verticalCenter: label.verticalCenter
            width: 14
            height: 14
            strokeWidth: 2
            color: button.labelColor
            visible: button.busy
            running: button.busy
        }
    }

    background: Rectangle {
        radius: 20
        color: button.fillColor
        opacity: button.enabled ? (button.down ? 0.8 : 1) : 0.5
        border.width: button.visualFocus ? 2 : 0
        border.color: Theme.colors.outline
    }
}
