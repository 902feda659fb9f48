import QtQuick
import QtQuick.Controls
import Velloria

// Asked before a list streams over a mobile network while that is switched
// off: lift the restriction, lift it for this play, or cancel.
ModalPanel {
    id: prompt
    objectName: "mobileNetworkPrompt"
    showHandle: false
    floating: false
    title: AppTexts.pick("提示", "Tips")
    titleAlignment: Text.AlignHCenter

    Column {
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        spacing: 12

        Label {
            width: parent.width
            topPadding: 16
            bottomPadding: 16
            wrapMode: Text.Wrap
            lineHeight: 1.8
            font.pixelSize: 16
            text: AppTexts.pick("当前已禁止移动网络下传输歌曲，是否解除限制继续播放？",
                                "The current setting prohibits the transfer of songs under mobile networks. Do you want to lift the restriction and continue playing?")
            color: Theme.colors.onSurface
        }
        DialogButton {
            objectName: "liftButton"
            width: parent.width
            text: AppTexts.pick("解除", "Lift")
            fillColor: "#FF5252"
            labelColor: "white"
            onClicked: ModalOverlayNotifier.close("lift")
        }
        DialogButton {
            objectName: "liftOnceButton"
            width: parent.width
            text: AppTexts.pick("仅本次解除", "Lift this time only")
            labelColor: "white"
            onClicked: ModalOverlayNotifier.close("liftThisTime")
        }
        DialogButton {
            objectName: "cancelButton"
            width: parent.width
            text: AppTexts.pick("取消", "Cancel")
            fillColor: "#3DFFFFFF"
            labelColor: "white"
            onClicked: ModalOverlayNotifier.close(false)
        }
    }
}
