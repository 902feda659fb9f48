import QtQuick
import QtQuick.Controls
import Velloria

// One group of a settings list: an optional header (a title, and a text
// button at its right) and its rows on a rounded ground. The list's fills are fixed, whatever the theme: clear, and
// the translucent whites; its texts follow the theme so that they read on
// either look.
Column {
    id: section
    objectName: "settingsSection"

    property string title: ""
    // A text button at the right of the header (a section's "Reset").
    property string actionText: ""
    signal actionTriggered()
    default property alias rows: rowColumn.data

    readonly property color groupColor: "#14FFFFFF"
    readonly property color dividerColor: "#1FFFFFFF"

    width: parent ? parent.width : 0
    spacing: 6

    Item {
        objectName: "settingsSectionHeader"
        x: 32
        width: section.width - 64
        height: Math.max(headerTitle.implicitHeight, headerAction.visible ? headerAction.implicitHeight : 0)
        visible: section.title.length > 0 || section.actionText.length > 0

        Label {
            id: headerTitle
            anchors.left: parent.left
            anchors.right: headerAction.visible ? headerAction.left : parent.right
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            text: section.title
            textFormat: Text.PlainText
            elide: Text.ElideRight
            font.pixelSize: 13
            color: Theme.colors.onSurfaceVariant
        }

        Button {
            id: headerAction
            objectName: "settingsSectionAction"
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            visible: section.actionText.length > 0
            flat: true
            padding: 4
            text: section.actionText
            font.pixelSize: 13
            palette.buttonText: Theme.colors.primary
            Accessible.name: section.title.length > 0
                             ? section.title + ", " + section.actionText : section.actionText
            onClicked: section.actionTriggered()
        }
    }

    Rectangle {
        x: 16
        width: section.width - 32
        height: rowColumn.implicitHeight
        radius: 10
        color: section.groupColor
        border.width: 1
        border.color: section.dividerColor
        clip: true

        Column {
            id: rowColumn
            width: parent.width
        }
    }
}
