import QtQuick
import QtQuick.Controls
import Velloria

// The second page: the fields the chosen kind asks for, "Login" and
// "Reselect". Made anew, and so prefilled from the current server, each time
// the page comes in.
Flickable {
    id: form
    objectName: "loginForm"

    property ServerLoginPageModel pageModel
    readonly property alias fields: fields

    contentWidth: width
    contentHeight: column.height + 48
    boundsBehavior: Flickable.StopAtBounds
    clip: true

    LoginFormModel {
        id: fields
        serverType: form.pageModel ? form.pageModel.selectedType : -1
    }

    function submit() {
        if (form.pageModel.submitLoginForm(fields))
            form.forceActiveFocus();
    }

    Column {
        id: column
        x: (form.width - width) / 2
        y: 24
        width: Math.min(form.width - 48, 480)
        spacing: 16

        Label {
            text: AppTexts.pick("登录", "Login")
            textFormat: Text.PlainText
            color: Theme.colors.onBackground
            font.pixelSize: 24
            font.bold: true
        }

        LoginTextField {
            objectName: "hostAddressField"
            width: parent.width
            visible: fields.showsHostAddress
            label: AppTexts.pick("主机地址", "Host Address")
            placeholder: "http://"
            text: fields.hostAddress
            error: fields.hostAddressError
            onEdited: text => fields.hostAddress = text
            onAccepted: form.submit()
        }

        LoginTextField {
            objectName: "quickConnectField"
            width: parent.width
            visible: fields.showsQuickConnect
            label: AppTexts.pick("地址或 QuickConnect ID", "Address or QuickConnect ID")
            text: fields.quickConnect
            error: fields.quickConnectError
            onEdited: text => fields.quickConnect = text
            onAccepted: form.submit()
        }

        LoginTextField {
            objectName: "usernameField"
            width: parent.width
            label: AppTexts.pick("用户名", "Username")
            text: fields.username
            error: fields.usernameError
            onEdited: text => fields.username = text
            onAccepted: form.submit()
        }

        LoginTextField {
            objectName: "passwordField"
            width: parent.width
            label: AppTexts.pick("密码", "Password")
            echoMode: TextInput.Password
            text: fields.password
            error: fields.passwordError
            onEdited: text => fields.password = text
            onAccepted: form.submit()
        }

        Item {
            width: 1
            height: 8
        }

        DialogButton {
            objectName: "loginButton"
            width: parent.width
            text: AppTexts.pick("登录", "Login")
            onClicked: form.submit()
        }

        DialogButton {
            objectName: "reselectButton"
            width: parent.width
            text: AppTexts.pick("重新选择", "Reselect")
            fillColor: Theme.colors.surfaceVariant
            labelColor: Theme.colors.onSurfaceVariant
            onClicked: {
                form.forceActiveFocus();
                form.pageModel.selectServerType(-1);
            }
        }
    }
}
