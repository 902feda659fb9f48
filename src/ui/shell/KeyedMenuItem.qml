import QtQuick
import QtQuick.Controls
import Velloria

// A menu item that shows its keyboard equivalent at the right. The keys are
// only shown here: the menu bar's shortcuts run the commands, so that they
// work while the menus are closed.
MenuItem {
    id: item
    property string keys: ""

    Accessible.name: keys.length > 0 ? text + ", " + keys : text

    background: Rectangle {
        implicitWidth: 200
        implicitHeight: 36
        color: item.highlighted ? Theme.colors.surfaceVariant : "transparent"
    }

    contentItem: Item {
        implicitWidth: label.implicitWidth + (item.keys.length > 0 ? keyLabel.implicitWidth + 40 : 0)
                       + (item.subMenu ? 24 : 0)
        implicitHeight: Math.max(label.implicitHeight, keyLabel.implicitHeight)

        Label {
            id: label
            anchors.left: parent.left
            anchors.verticalCenter: parent.verticalCenter
            text: item.text
            textFormat: Text.PlainText
            color: item.enabled ? Theme.colors.onSurface : Theme.colors.outline
        }
        Label {
            id: keyLabel
            objectName: "menuItemKeys"
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            visible: item.keys.length > 0
            text: item.keys
            textFormat: Text.PlainText
            color: Theme.colors.outline
        }
    }
}
