import QtQuick
import QtQuick.Controls
import Velloria

// The screen that connects the app to a media server: a header (above the
// content in portrait, at its left in landscape) and a two-page view, the kind
// chooser and the form, that only the chosen kind turns; the progress view
// slides up over it whenever a login is under way or has ended.
FocusScope {
    id: page
    objectName: "serverLoginPage"

    readonly property alias model: loginModel
    readonly property bool landscape: width > height
    // While the page view turns or the progress view slides.
    readonly property bool moving: pageTurn.running || progressSlide.running

    Accessible.role: Accessible.Pane
    Accessible.name: AppTexts.pick("登录", "Login")

    ServerLoginPageModel {
        id: loginModel
    }

    Component {
        id: urlSheet
        LoginUrlChoiceSheet {}
    }

    Connections {
        target: loginModel
        function onLoginUrlChoiceRequested(choices) {
            ModalOverlayNotifier.show(urlSheet, { choices: choices }, { centeredInLandscape: true })
                .then(result => loginModel.chooseLoginUrl(typeof result === "string" ? result : ""));
        }
    }

    // Nothing below the login reacts to the pointer.
    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.AllButtons
        onWheel: wheel => wheel.accepted = true
    }

    Rectangle {
        anchors.fill: parent
        color: Theme.colors.background
    }

    LoginHeader {
        id: header
        model: loginModel
        landscape: page.landscape
        width: page.landscape ? Math.min(320, page.width * 0.34) : page.width
        height: page.landscape ? page.height : 120
    }

    Item {
        id: content
        objectName: "loginContent"
        x: page.landscape ? header.width : 0
        y: page.landscape ? 0 : header.height
        width: page.width - x
        height: page.height - y
        clip: true

        Item {
            id: pages
            // The turn is animated, not the position: a window that is still
            // taking its size (the first frame) shows the page in place.
            property real turn: loginModel.pageIndex
            width: content.width * 2
            height: content.height
            x: -turn * content.width
            enabled: loginModel.stateName === "idle"

            Behavior on turn {
                NumberAnimation {
                    id: pageTurn
                    duration: 300
                    easing.type: Easing.Bezier
                    easing.bezierCurve: [0.42, 0, 1, 1, 1, 1]
                }
            }

            ServerTypeChooser {
                width: content.width
                height: content.height
                visible: pages.turn < 1
                onChosen: type => loginModel.selectServerType(type)
            }

            Loader {
                id: formLoader
                x: content.width
                width: content.width
                height: content.height
                // Made anew each time the form comes in: it is prefilled then.
                active: loginModel.pageIndex === 1 || pages.turn > 0
                focus: active
                sourceComponent: LoginForm {
                    pageModel: loginModel
                }
            }
        }

        LoginProgressView {
            id: progress
            width: content.width
            height: content.height
            model: loginModel
            color: header.color
            // 0 below the content, 1 over it; as with the turn, a resize
            // moves it at once.
            property real raised: loginModel.stateName === "idle" ? 0 : 1
            y: (1 - raised) * content.height
            visible: raised > 0

            Behavior on raised {
                NumberAnimation {
                    id: progressSlide
                    duration: 300
                    easing.type: Easing.InOutQuad
                }
            }
        }
    }
}
