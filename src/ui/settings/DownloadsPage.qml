import QtQuick
import QtQuick.Controls
import Velloria

// The persistent download queue: one row per task with its live status, a
// tap pauses or resumes it, the bin deletes it; the toolbar pauses or starts
// everything and cancels all.
RoutePage {
    id: page
    objectName: "downloadsPage"
    Accessible.role: Accessible.Pane
    Accessible.name: AppTexts.pick("下载管理", "Download Manage")

    readonly property alias downloadsModel: downloads

    DownloadsPageModel {
        id: downloads
        overlay: ModalOverlayNotifier
    }

    PageScaffold {
        anchors.fill: parent
        title: AppTexts.pick("下载管理", "Download Manage")
        actions: [
            ToolbarButton {
                objectName: "toggleAllButton"
                glyph: downloads.anyActive ? "\u23F8" : "\u25B6"
                caption: downloads.anyActive ? AppTexts.pick("全部暂停", "Pause All")
                                             : AppTexts.pick("全部开始", "Start All")
                label: caption
                onClicked: downloads.toggleAll()
            },
            ToolbarButton {
                objectName: "cancelAllButton"
                glyph: "\u2298"
                caption: AppTexts.pick("全部取消", "Cancel All")
                label: caption
                onClicked: downloads.cancelAll()
            }
        ]

        ListView {
            id: list
            objectName: "downloadList"
            anchors.fill: parent
            bottomMargin: Metrics.pageBottomPadding
            boundsBehavior: Flickable.StopAtBounds
            clip: true
            reuseItems: true
            model: downloads

            delegate: DownloadTaskRow {
                width: list.width
                onToggled: downloads.toggleTask(index)
                onDeleted: downloads.deleteTask(index)
            }
        }

        Column {
            objectName: "downloadsEmpty"
            visible: downloads.loaded && downloads.empty
            anchors.horizontalCenter: parent.horizontalCenter
            y: Math.max(0, (parent.height - Metrics.pageBottomPadding - height) / 2)
            spacing: 12

            Label {
                anchors.horizontalCenter: parent.horizontalCenter
                text: "\u2B07"
                font.pixelSize: 72
                color: Theme.colors.onSurfaceVariant
            }
            Label {
                objectName: "downloadsEmptyText"
                anchors.horizontalCenter: parent.horizontalCenter
                text: AppTexts.pick("暂无下载任务", "No download task")
                font.pixelSize: 16
                color: Theme.colors.onSurfaceVariant
            }
        }
    }
}
