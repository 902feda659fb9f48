import QtQuick
import QtQuick.Controls
import Velloria

// One song on a library tool page: its heading, its add time, what the page
// puts under them (reasons, a command or a path), and a row of buttons.
Rectangle {
    id: card

    // Named apart from the model's roles, which the delegates take as they are.
    property string headingText
    property int headingLines: 2
    property string addTimeText
    default property alias body: bodyColumn.data
    property alias buttons: buttonRow.data
    property alias endButtons: endRow.data

    implicitHeight: column.implicitHeight + 24
    radius: 12
    color: Qt.rgba(Theme.colors.primary.r, Theme.colors.primary.g, Theme.colors.primary.b, 0.08)
    Accessible.role: Accessible.Grouping
    Accessible.name: headingText

    Column {
        id: column
        x: 12
        y: 12
        width: card.width - 24
        spacing: 8

        Label {
            objectName: "cardHeading"
            width: parent.width
            text: card.headingText
            textFormat: Text.PlainText
            font.pixelSize: 15
            font.bold: true
            wrapMode: card.headingLines > 1 ? Text.Wrap : Text.NoWrap
            maximumLineCount: card.headingLines
            elide: Text.ElideRight
            color: Theme.colors.onSurface
        }

        Row {
            visible: card.addTimeText.length > 0
            spacing: 6
            PlayerGlyph {
                anchors.verticalCenter: parent.verticalCenter
                name: "timer"
                size: 14
                color: Theme.colors.onSurfaceVariant
            }
            Label {
                objectName: "addTime"
                text: card.addTimeText
                textFormat: Text.PlainText
                font.pixelSize: 13
                color: Theme.colors.onSurfaceVariant
            }
        }

        Column {
            id: bodyColumn
            width: parent.width
            spacing: 6
        }

        Item {
            width: parent.width
            height: Math.max(buttonRow.implicitHeight, endRow.implicitHeight)
            Row {
                id: buttonRow
                anchors.left: parent.left
                spacing: 4
            }
            Row {
                id: endRow
                anchors.right: parent.right
                spacing: 4
            }
        }
    }
}
