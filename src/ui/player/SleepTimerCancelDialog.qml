import QtQuick
import Velloria

// The timer button while a timer runs: the offer to cancel it.
ConfirmDialog {
    id: dialog
    objectName: "sleepTimerCancelDialog"

    // The toast after "Yes"; empty for the player's own.
    property string cancelledToast: ""
    message: AppTexts.pick("当前正在计时，是否要取消？", "Is counting, do you want to cancel?")
    confirmText: AppTexts.pick("是", "Yes")
    cancelText: AppTexts.pick("否", "No")
    showCancel: true
    confirmColor: "#F44336"
    confirmTextColor: "white"
    onConfirm: SleepTimerState.cancelTimer(dialog.cancelledToast)
    onCancel: SleepTimerState.closeOverlay()
}
