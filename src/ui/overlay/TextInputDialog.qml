import QtQuick
import QtQuick.Controls
import Velloria

// A small centred dialog with one text field, opened as a dialog route by
// showTextInputDialog. Its state (the text, the validator's message, busy)
// lives in `dialogState`; confirming ends the route with the text.
Item {
    id: page
    objectName: "textInputDialog"

    property TextInputDialogState dialogState: null
    // Where this page stands in the window, for the frosted look.
    property real windowY: 0

    readonly property real keyboardInset: Qt.inputMethod.visible
                                          ? Qt.inputMethod.keyboardRectangle.height : 0

    Item {
        id: box
        objectName: "textInputBox"
        width: Metrics.textInputWidth(page.width)
        height: column.implicitHeight + 32
        x: (page.width - width) / 2
        y: (page.height - page.keyboardInset - height) / 2
        Behavior on y {
            NumberAnimation {
                duration: 100
                easing.type: Easing.Linear
            }
        }

        Accessible.role: Accessible.Dialog
        Accessible.name: page.dialogState ? page.dialogState.title : ""

        // Taps on the box stay in it; outside it they reach the barrier.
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
            windowX: box.x
            windowY: page.windowY + box.y
            barrierColor: "#80000000"
        }

        Column {
            id: column
            x: 16
            y: 16
            width: box.width - 32

            Label {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: page.dialogState ? page.dialogState.title : ""
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.pixelSize: 18
                font.weight: Font.Bold
                color: Theme.colors.onSurface
                bottomPadding: 8
            }

            TextField {
                id: field
                objectName: "textInputField"
                width: parent.width
                leftPadding: 8
                rightPadding: 8
                topPadding: 6
                bottomPadding: 6
                focus: true
                placeholderText: page.dialogState ? page.dialogState.hint : ""
                echoMode: page.dialogState && page.dialogState.obscure ? TextInput.Password
                                                                       : TextInput.Normal
                passwordCharacter: "\u2022"
                inputMethodHints: Qt.ImhNoPredictiveText
                Accessible.name: placeholderText
                onTextEdited: if (page.dialogState) page.dialogState.text = text
                Keys.onReturnPressed: if (page.dialogState) page.dialogState.submitInputDialog()
                Keys.onEnterPressed: if (page.dialogState) page.dialogState.submitInputDialog()
                Component.onCompleted: {
                    if (page.dialogState)
                        text = page.dialogState.text
                    forceActiveFocus()
                }
            }

            Label {
                objectName: "textInputTip"
                width: parent.width
                visible: page.dialogState !== null && page.dialogState.showsTipLine
                topPadding: 8
                bottomPadding: 8
                wrapMode: Text.Wrap
                textFormat: Text.PlainText
                font.pixelSize: 12
                text: !page.dialogState ? ""
                      : page.dialogState.hasError ? page.dialogState.errorText
                                                  : page.dialogState.tip
                color: page.dialogState && page.dialogState.hasError ? "#F44336" : "#9E9E9E"
            }

            Item {
                width: 1
                height: 8
            }

            DialogButton {
                objectName: "textInputConfirm"
                width: parent.width
                enabled: page.dialogState !== null && page.dialogState.canSubmit
                busy: page.dialogState !== null && page.dialogState.busy
                text: AppTexts.pick("确定", "Confirm")
                onClicked: page.dialogState.submitInputDialog()
            }
        }
    }

    onDialogStateChanged: if (dialogState) field.text = dialogState.text
}
