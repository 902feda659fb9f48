import QtQuick
import QtQuick.Controls
import Velloria

// One task of the downloads page: its position, the title over the status
// line, and a delete button at the end. A tap elsewhere on the row toggles
// the task.
AbstractButton {
    id: row
    objectName: "downloadTask_" + taskId

    required property int index
    required property string taskId
    required property string title
    required property string statusLine
    signal toggled()
    signal deleted()

    implicitHeight: 60
    hoverEnabled: true
    focusPolicy: Qt.StrongFocus
    Accessible.role: Accessible.Button
    Accessible.name: title + ", " + statusLine
    onClicked: row.toggled()

    background: Rectangle {
        color: Qt.rgba(Theme.colors.onSurface.r, Theme.colors.onSurface.g,
                       Theme.colors.onSurface.b,
                       row.down ? 0.12 : row.hovered || row.visualFocus ? 0.06 : 0)
    }

    contentItem: Item {
        Label {
            id: position
            anchors.left: parent.left
            anchors.leftMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            width: 40
            text: row.index + 1
            horizontalAlignment: Text.AlignHCenter
            font.pixelSize: 14
            color: Theme.colors.onSurfaceVariant
        }

        Column {
            anchors.left: position.right
            anchors.leftMargin: 12
            anchors.right: deleteButton.left
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            spacing: 2

            Label {
                objectName: "taskTitle"
                width: parent.width
                text: row.title
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                font.pixelSize: 15
                color: Theme.colors.onSurface
            }
            Label {
                objectName: "taskStatusLine"
                width: parent.width
                text: row.statusLine
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                font.pixelSize: 12
                color: Theme.colors.onSurfaceVariant
            }
        }

        ToolButton {
            id: deleteButton
            objectName: "deleteTaskButton"
            anchors.right: parent.right
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            text: "\u2715"
            font.pixelSize: 18
            Accessible.name: AppTexts.pick("删除", "Delete") + " " + row.title
            onClicked: row.deleted()
        }
    }
}
