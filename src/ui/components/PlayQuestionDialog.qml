import QtQuick
import Velloria

// A question of the play commands: closes the overlay with true on confirm
// and false on cancel.
ConfirmDialog {
    objectName: "playQuestionDialog"
    showCancel: true
    onConfirm: ModalOverlayNotifier.close(true)
    onCancel: ModalOverlayNotifier.close(false)
}
