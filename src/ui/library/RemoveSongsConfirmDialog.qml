import QtQuick
import Velloria

// Asks before songs leave the favourites or a playlist: confirm closes the
// overlay with true, cancel with nothing.
ConfirmDialog {
    objectName: "removeSongsConfirmDialog"
    title: AppTexts.pick("提示", "Tips")
    confirmText: AppTexts.pick("确定", "Confirm")
    confirmColor: Theme.colors.error
    confirmTextColor: Theme.colors.onError
    showCancel: true
    onConfirm: ModalOverlayNotifier.close(true)
    onCancel: ModalOverlayNotifier.close()
}
