import QtQuick
import QtQuick.Controls
import Velloria

// The version-update dialog: the latest version and its changes, and a button
// to its download page. It has no cancel button: the barrier leaves it.
ConfirmDialog {
    id: dialog
    objectName: "updateDialog"

    property ToolbarModel toolbar: null

    title: toolbar ? toolbar.updateTitle : ""
    confirmText: AppTexts.pick("前往下载页", "Go to download page")
    confirmColor: Theme.colors.primaryContainer
    confirmTextColor: Theme.colors.onPrimaryContainer
    showCancel: false
    onConfirm: if (toolbar) toolbar.openLatestVersionPage()

    bodyComponent: ListView {
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        model: dialog.toolbar ? dialog.toolbar.updateLines : []
        header: Column {
            width: ListView.view ? ListView.view.width : 0
            Label {
                text: AppTexts.pick("更新内容:", "Update content:")
                font.pixelSize: 16
                color: Theme.colors.onSurface
            }
            Item {
                width: 1
                height: 5
            }
        }
        delegate: Label {
            required property string modelData
            width: ListView.view.width
            text: modelData
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.pixelSize: 16
            lineHeight: 1.8
            color: Theme.colors.onSurface
        }
    }
}
