import QtQuick
import QtQuick.Controls
import Velloria

// The question asked before a list streams over a mobile network while that
// is switched off. It closes the overlay with "lift" (the play command then
// switches the restriction off for good), "liftThisTime" or "cancel"; a tap
// on the barrier gives none, which counts as cancel.
ModalPanel {
    id: prompt
    objectName: "mobileNetworkPrompt"

    title: AppTexts.pick("提示", "Tips")
    titleAlignment: Text.AlignHCenter
    showHandle: false
    floating: false

    Flickable {
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        contentHeight: column.implicitHeight
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        Column {
            id: column
            width: parent.width
            spacing: 8

            Label {
                objectName: "mobileNetworkMessage"
                width: parent.width
                topPadding: 16
                bottomPadding: 16
                text: AppTexts.pick("当前已禁止移动网络下传输歌曲，是否解除限制继续播放？",
                                    "The current setting prohibits the transfer of songs under mobile networks. Do you want to lift the restriction and continue playing?")
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.pixelSize: 16
                lineHeight: 1.8
                color: Theme.colors.onSurface
            }

            DialogButton {
                objectName: "liftButton"
                width: parent.width
                focus: true
                text: AppTexts.pick("解除", "Lift")
                fillColor: "#FFFF5252"
                labelColor: "white"
                onClicked: ModalOverlayNotifier.close("lift")
            }
            DialogButton {
                objectName: "liftOnceButton"
                width: parent.width
                text: AppTexts.pick("仅本次解除", "Lift this time only")
                // The theme's own primary colour, which white reads on in
                // both looks (the dark scheme's primary role is a light tint).
                fillColor: ThemeNotifier.primaryColor
                labelColor: "white"
                onClicked: ModalOverlayNotifier.close("liftThisTime")
            }
            DialogButton {
                objectName: "cancelButton"
                width: parent.width
                text: AppTexts.pick("取消", "Cancel")
                // Translucent white over the dark look; over the light panel
                // white would not read, so it takes the text colour, faintly.
                fillColor: AppearanceNotifier.dark ? "#3DFFFFFF"
                                                   : Qt.rgba(Theme.colors.onSurface.r,
                                                             Theme.colors.onSurface.g,
                                                             Theme.colors.onSurface.b, 0.12)
                labelColor: AppearanceNotifier.dark ? "white" : Theme.colors.onSurface
                onClicked: ModalOverlayNotifier.close("cancel")
            }
            Item {
                width: 1
                height: 16
            }
        }
    }
}
