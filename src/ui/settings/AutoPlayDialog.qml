import QtQuick
import QtQuick.Controls
import Velloria

// The offer to resume the restored queue: a centred card, at most 400 wide,
// counting down 3, 2, 1 before playback starts; "Cancel" or a tap outside
// keeps the player paused.
Item {
    id: page
    objectName: "autoPlayDialog"

    property AutoPlayDialogState dialogState: null
    // Where this page stands in the window, for the frosted look.
    property real windowY: 0

    Item {
        id: card
        objectName: "autoPlayCard"
        width: Math.min(400, page.width - 48)
        height: column.implicitHeight + 40
        anchors.centerIn: parent

        Accessible.role: Accessible.Dialog
        Accessible.name: title.text

        // Taps on the card stay in it; outside it they reach the barrier.
        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.AllButtons
        }

        PanelBackground {
            anchors.fill: parent
            topRadius: 20
            bottomRadius: 20
            sigmaX: 57
            sigmaY: 59
            windowX: card.x
            windowY: page.windowY + card.y
            barrierColor: "#80000000"
        }

        Column {
            id: column
            x: 20
            y: 20
            width: card.width - 40
            spacing: 12

            Label {
                id: title
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: AppTexts.pick("自动播放", "Auto Play")
                textFormat: Text.PlainText
                font.pixelSize: 18
                font.weight: Font.Bold
                color: Theme.colors.onSurface
            }

            Label {
                objectName: "autoPlaySeconds"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: page.dialogState ? String(page.dialogState.secondsLeft) : ""
                textFormat: Text.PlainText
                font.pixelSize: 56
                font.weight: Font.Bold
                color: Theme.colors.primary
                Accessible.name: AppTexts.pick(text + " 秒后开始播放", "Playing in " + text + " s")
            }

            DialogButton {
                objectName: "autoPlayCancelButton"
                width: parent.width
                focus: true
                text: AppTexts.pick("取消", "Cancel")
                fillColor: AppearanceNotifier.dark
                           ? "#3DFFFFFF"
                           : Qt.rgba(Theme.colors.onSurface.r, Theme.colors.onSurface.g,
                                     Theme.colors.onSurface.b, 0.12)
                labelColor: AppearanceNotifier.dark ? "white" : Theme.colors.onSurface
                onClicked: if (page.dialogState) page.dialogState.cancel()
            }
        }
    }
}
