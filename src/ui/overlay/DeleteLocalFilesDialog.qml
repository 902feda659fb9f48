import QtQuick
import QtQuick.Controls
import Velloria

// Asks before the local files of songs are deleted; on Jellyfin and Emby it
// offers to delete them on the server too.
ConfirmDialog {
    id: dialog
    objectName: "deleteLocalFilesDialog"

    property DeleteLocalFilesDialogState dialogState: null

    title: AppTexts.pick("提示", "Tips")
    confirmText: AppTexts.pick("确定", "Confirm")
    confirmColor: "#F44336"
    confirmTextColor: "white"
    showCancel: true
    onConfirm: if (dialogState) dialogState.confirm()
    onCancel: if (dialogState) dialogState.cancel()

    bodyComponent: Column {
        spacing: 0

        Label {
            objectName: "deleteMessage"
            width: parent.width
            text: dialog.dialogState ? dialog.dialogState.message : ""
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.pixelSize: 16
            lineHeight: 1.8
            color: Theme.colors.onSurface
        }

        AbstractButton {
            id: option
            objectName: "deleteFromServerRow"
            visible: dialog.dialogState !== null && dialog.dialogState.serverOption
            width: parent.width
            height: visible ? 44 : 0
            Accessible.role: Accessible.CheckBox
            Accessible.checked: dialog.dialogState !== null && dialog.dialogState.deleteFromServer
            Accessible.name: AppTexts.pick("同时从服务器删除", "Also delete from server")
            onClicked: dialog.dialogState.toggleDeleteFromServer()
            background: Item {}
            contentItem: Row {
                spacing: 4
                leftPadding: 16
                rightPadding: 16
                topPadding: 10
                bottomPadding: 10
                MenuGlyph {
                    objectName: "deleteFromServerBox"
                    anchors.verticalCenter: parent.verticalCenter
                    name: dialog.dialogState && dialog.dialogState.deleteFromServer ? "boxChecked" : "boxEmpty"
                    color: dialog.dialogState && dialog.dialogState.deleteFromServer
                           ? Theme.colors.primary : Theme.colors.secondary
                }
                Label {
                    anchors.verticalCenter: parent.verticalCenter
                    text: AppTexts.pick("同时从服务器删除", "Also delete from server")
                    textFormat: Text.PlainText
                    font.pixelSize: 14
                    color: Theme.colors.secondary
                }
            }
        }
    }
}
