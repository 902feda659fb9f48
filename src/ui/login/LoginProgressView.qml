import QtQuick
import QtQuick.Controls
import Velloria

// What the login state shows over the page view: the login under way, its
// end with the button that goes on, the verification code page or the media
// library picker. It shares the header's dark colour.
Rectangle {
    id: view
    objectName: "loginProgressView"

    property ServerLoginPageModel model
    readonly property string stage: model ? model.stateName : "idle"

    // Catches what would fall through to the form below.
    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.AllButtons
        onWheel: wheel => wheel.accepted = true
    }

    Column {
        objectName: "loginLoading"
        anchors.centerIn: parent
        visible: view.stage === "loading"
        spacing: 20

        Label {
            anchors.horizontalCenter: parent.horizontalCenter
            text: view.model ? view.model.progressTitle : ""
            textFormat: Text.PlainText
            color: "white"
            font.pixelSize: 20
        }

        ProgressRing {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 36
            height: 36
            color: "white"
            running: parent.visible
        }
    }

    Column {
        objectName: "loginOutcome"
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 440)
        visible: view.stage === "success" || view.stage === "fail"
        spacing: 16

        Label {
            objectName: "loginOutcomeTitle"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: view.model ? view.model.progressTitle : ""
            textFormat: Text.PlainText
            color: "white"
            font.pixelSize: 24
            font.bold: true
        }

        // A few lines high; a long failure text scrolls.
        ScrollView {
            width: parent.width
            height: Math.min(outcomeText.implicitHeight, 5 * 20)
            contentWidth: availableWidth
            clip: true

            Label {
                id: outcomeText
                objectName: "loginOutcomeText"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: view.model ? view.model.progressText : ""
                textFormat: Text.PlainText
                color: "#DDFFFFFF"
                font.pixelSize: 15
                lineHeight: 20
                lineHeightMode: Text.FixedHeight
            }
        }

        Label {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: view.model ? view.model.progressEmoji : ""
            textFormat: Text.PlainText
            // Where the font draws the mark in one colour, it is white.
            color: "white"
            font.pixelSize: 72
            Accessible.ignored: true
        }

        DialogButton {
            objectName: "loginOutcomeButton"
            width: parent.width
            text: view.model ? view.model.progressButton : ""
            fillColor: "white"
            labelColor: view.color
            onClicked: view.model.progressAction()
        }
    }

    Loader {
        anchors.fill: parent
        active: view.stage === "otp"
        focus: active
        sourceComponent: VerificationCodePage {
            model: view.model
        }
    }

    Loader {
        anchors.fill: parent
        active: view.stage === "selectPlexServer"
        sourceComponent: MediaLibraryPicker {
            model: view.model
        }
    }
}
