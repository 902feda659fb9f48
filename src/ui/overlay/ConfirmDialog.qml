import QtQuick
import QtQuick.Controls
import Velloria

// A titled message with a confirm button and, when asked, a cancel button.
// It never closes itself: the caller's confirm and cancel handlers decide,
// as a rule by closing the overlay with a value. Centred, all corners round.
ModalPanel {
    id: dialog
    objectName: "confirmDialog"

    // The message; a caller with a view of its own gives `body` instead.
    property string message: ""
    property Component bodyComponent: null
    property string confirmText: ""
    property string cancelText: ""
    property bool showCancel: false
    property var confirmColor: undefined
    property var confirmTextColor: undefined
    // White on white would not read in the light look: there the cancel
    // button takes the text colour, faintly.
    readonly property color cancelColor: AppearanceNotifier.dark
                                         ? "#3DFFFFFF"
                                         : Qt.rgba(Theme.colors.onSurface.r,
                                                   Theme.colors.onSurface.g,
                                                   Theme.colors.onSurface.b, 0.12)

    signal confirm()
    signal cancel()

    readonly property bool dialogLandscape: Metrics.landscapeScreen(screen.width, screen.height)

    shownTitle: title.length > 0 ? title : AppTexts.pick("提示", "Tips")
    titleAlignment: Text.AlignHCenter
    floating: true
    showHandle: false
    fixedHeight: Metrics.confirmDialogHeight(dialogLandscape, screen.height)

    Item {
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        anchors.bottomMargin: 16

        Loader {
            id: bodyLoader
            anchors.top: parent.top
            anchors.topMargin: 16
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: buttons.top
            anchors.bottomMargin: 16
            clip: true
            sourceComponent: dialog.bodyComponent !== null ? dialog.bodyComponent : messageText
        }

        Component {
            id: messageText
            Label {
                objectName: "confirmMessage"
                text: dialog.message
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.pixelSize: 16
                lineHeight: 1.8
                color: Theme.colors.onSurface
            }
        }

        Column {
            id: buttons
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            spacing: 8

            DialogButton {
                id: confirmButton
                objectName: "confirmButton"
                width: parent.width
                focus: true
                text: dialog.confirmText.length > 0 ? dialog.confirmText
                                                    : AppTexts.pick("确定", "Confirm")
                fillColor: dialog.confirmColor !== undefined ? dialog.confirmColor
                                                             : Theme.colors.primary
                labelColor: dialog.confirmTextColor !== undefined ? dialog.confirmTextColor
                                                                  : Theme.colors.onPrimary
                onClicked: dialog.confirm()
                KeyNavigation.tab: dialog.showCancel ? cancelButton : null
            }

            // Without a cancel button its place stays empty.
            Item {
                width: parent.width
                height: confirmButton.height

                DialogButton {
                    id: cancelButton
                    objectName: "cancelButton"
                    anchors.fill: parent
                    visible: dialog.showCancel
                    text: dialog.cancelText.length > 0 ? dialog.cancelText
                                                       : AppTexts.pick("取消", "Cancel")
                    fillColor: dialog.cancelColor
                    labelColor: AppearanceNotifier.dark ? "white" : Theme.colors.onSurface
                    onClicked: dialog.cancel()
                    KeyNavigation.tab: confirmButton
                }
            }
        }
    }
}
