import QtQuick
import QtQuick.Controls
import Velloria

// Every running background task, downloads included, as a sheet of the modal
// overlay. It follows the tasks live: rows come, change and go as events
// arrive, and an empty list leaves the sheet open with no rows.
ModalPanel {
    id: panel
    objectName: "backgroundTaskPanel"
    showHandle: true
    floating: false
    title: AppTexts.pick("后台任务", "Background Task")
    titleAlignment: Text.AlignLeft

    BackgroundTaskModel { id: taskModel }

    ListView {
        id: rows
        objectName: "backgroundTaskRows"
        anchors.fill: parent
        clip: true
        model: taskModel
        reuseItems: true
        footer: Item { width: 1; height: Metrics.bottomSafeInset }

        delegate: ItemDelegate {
            id: taskRow
            required property int index
            required property string title
            required property string subtitle
            required property bool started
            required property string route
            width: rows.width
            height: 56
            Accessible.name: title + ", " + subtitle
            onClicked: {
                if (taskModel.openTask(index))
                    ModalOverlayNotifier.close()
            }

            contentItem: Item {
                Rectangle {
                    id: dot
                    anchors.verticalCenter: parent.verticalCenter
                    x: 4
                    width: 12
                    height: 12
                    radius: 6
                    color: taskRow.started ? "#4CAF50" : "#FF9800"
                }

                Column {
                    anchors.left: dot.right
                    anchors.leftMargin: 16
                    anchors.right: chevron.left
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 2

                    Label {
                        width: parent.width
                        text: taskRow.title
                        textFormat: Text.PlainText
                        font.bold: true
                        elide: Text.ElideRight
                        color: Theme.colors.onSurface
                    }
                    Label {
                        width: parent.width
                        text: taskRow.subtitle
                        textFormat: Text.PlainText
                        font.pixelSize: 12
                        elide: Text.ElideRight
                        color: Theme.colors.onSurfaceVariant
                    }
                }

                Label {
                    id: chevron
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    visible: taskRow.route !== ""
                    text: "\u203A"
                    font.pixelSize: 20
                    color: Theme.colors.onSurfaceVariant
                }
            }
        }
    }
}
