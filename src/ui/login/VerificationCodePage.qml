import QtQuick
import QtQuick.Controls
import Velloria

// The two-factor step: a digits-only code field that takes the focus, the
// notice that the device will be remembered, "Back" and "Continue" (enabled
// from six digits on, and not while the code is being checked).
FocusScope {
    id: otp
    objectName: "verificationCodePage"

    property ServerLoginPageModel model

    Column {
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 400)
        spacing: 16

        Label {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: AppTexts.pick("输入验证码", "Enter Verification Code")
            textFormat: Text.PlainText
            color: "white"
            font.pixelSize: 24
            font.bold: true
        }

        TextField {
            id: code
            objectName: "verificationCodeInput"
            width: parent.width
            focus: true
            text: otp.model.otpCode
            placeholderText: AppTexts.pick("6 位数字验证码", "6-digit verification code")
            placeholderTextColor: "#99FFFFFF"
            color: "white"
            font.pixelSize: 20
            horizontalAlignment: TextInput.AlignHCenter
            inputMethodHints: Qt.ImhDigitsOnly
            validator: RegularExpressionValidator {
                regularExpression: /[0-9]*/
            }
            Accessible.name: AppTexts.pick("验证码", "Verification code")
            onTextEdited: otp.model.otpCode = text
            onAccepted: otp.model.submitOtpCode()
            Component.onCompleted: forceActiveFocus()

            background: Rectangle {
                implicitHeight: 48
                radius: 8
                color: "#26FFFFFF"
                border.width: code.activeFocus ? 2 : 1
                border.color: "#B3FFFFFF"
            }
        }

        Label {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: AppTexts.pick("登录成功后将自动记住此设备",
                                "The device will be remembered after successful login")
            textFormat: Text.PlainText
            color: "#CCFFFFFF"
            font.pixelSize: 13
        }

        Row {
            width: parent.width
            spacing: 12

            DialogButton {
                objectName: "verificationBackButton"
                width: (parent.width - 12) / 2
                text: AppTexts.pick("返回", "Back")
                fillColor: "#33FFFFFF"
                labelColor: "white"
                onClicked: otp.model.backToForm()
            }

            DialogButton {
                objectName: "verificationContinueButton"
                width: (parent.width - 12) / 2
                text: AppTexts.pick("继续", "Continue")
                fillColor: "white"
                labelColor: otp.model.headerColor
                enabled: otp.model.canSubmitOtp
                busy: otp.model.otpBusy
                onClicked: otp.model.submitOtpCode()
            }
        }
    }
}
