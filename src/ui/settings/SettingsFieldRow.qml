import QtQuick
import QtQuick.Controls
import Velloria

// A settings row of a label and a one-line text input beside it, with an
// optional description below (plain, or styled text of the page's own with
// links). The field is filled once; `edited` carries each change.
Item {
    id: row
    objectName: "settingsFieldRow"

    // What the field edits, for the page.
    property string key: ""
    property string title: ""
    property string hint: ""
    property string description: ""
    property bool richDescription: false
    property bool secret: false
    property bool lastRow: false
    property alias text: field.text
    // What the field takes (digits only, say) and the keyboard it asks for.
    property alias validator: field.validator
    property alias inputMethodHints: field.inputMethodHints
    // A unit after the field (" minutes").
    property string suffix: ""
    signal edited(string text)
    signal linkActivated(string link)

    width: parent ? parent.width : 0
    implicitHeight: content.implicitHeight + 20

    Column {
        id: content
        x: 16
        y: 10
        width: row.width - 32
        spacing: 6

        Row {
            width: parent.width
            spacing: 12

            Label {
                id: label
                width: Math.min(implicitWidth, parent.width * 0.4)
                height: field.height
                verticalAlignment: Text.AlignVCenter
                text: row.title
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font.pixelSize: 15
                color: Theme.colors.onSurface
            }

            TextField {
                id: field
                objectName: "settingsField"
                width: parent.width - label.width - parent.spacing
                       - (unit.visible ? unit.width + parent.spacing : 0)
                placeholderText: row.hint
                echoMode: row.secret ? TextInput.Password : TextInput.Normal
                selectByMouse: true
                font.pixelSize: 14
                color: Theme.colors.onSurface
                placeholderTextColor: Theme.colors.onSurfaceVariant
                Accessible.name: row.title
                onTextEdited: row.edited(text)
            }

            Label {
                id: unit
                visible: row.suffix.length > 0
                height: field.height
                verticalAlignment: Text.AlignVCenter
                text: row.suffix
                textFormat: Text.PlainText
                font.pixelSize: 15
                color: Theme.colors.onSurface
            }
        }

        Label {
            width: parent.width
            visible: row.description.length > 0
            text: row.description
            textFormat: row.richDescription ? Text.StyledText : Text.PlainText
            wrapMode: Text.Wrap
            font.pixelSize: 12
            color: Theme.colors.onSurfaceVariant
            linkColor: Theme.colors.primary
            onLinkActivated: link => row.linkActivated(link)

            HoverHandler {
                cursorShape: parent.hoveredLink.length > 0 ? Qt.PointingHandCursor : Qt.ArrowCursor
            }
        }
    }

    Rectangle {
        visible: !row.lastRow
        anchors.bottom: parent.bottom
        x: 16
        width: parent.width - 16
        height: 1
        color: "#1FFFFFFF"
    }
}
