import QtQuick
import QtQuick.Controls
import Velloria

// A question of the play commands: closes the overlay with true on confirm
// and false on cancel. A long message scrolls inside the dialog.
ConfirmDialog {
    id: dialog
    objectName: "playQuestionDialog"
    showCancel: true
    onConfirm: ModalOverlayNotifier.close(true)
    onCancel: ModalOverlayNotifier.close(false)

    bodyComponent: Flickable {
        contentHeight: messageLabel.implicitHeight
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        ScrollIndicator.vertical: ScrollIndicator {}

        Label {
            id: messageLabel
            objectName: "confirmMessage"
            width: parent.width
            text: dialog.message
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.pixelSize: 16
            lineHeight: 1.8
            color: Theme.colors.onSurface
        }
    }
}
