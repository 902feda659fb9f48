import QtQuick
import QtQuick.Controls
import Velloria

// The wait for the server's transcoded stream: the loading box with its
// text, and a button that gives up waiting (the song then plays as it is).
Item {
    id: panel
    objectName: "transcodeWaitPanel"

    property string text: ""

    implicitWidth: Math.max(box.width, cancel.implicitWidth)
    implicitHeight: box.height + 16 + cancel.implicitHeight
    width: implicitWidth
    height: implicitHeight

    LoadingBox {
        id: box
        anchors.horizontalCenter: parent.horizontalCenter
        text: panel.text
    }

    DialogButton {
        id: cancel
        objectName: "stopWaitingButton"
        anchors.top: box.bottom
        anchors.topMargin: 16
        anchors.horizontalCenter: parent.horizontalCenter
        focus: true
        text: AppTexts.pick("不再等待", "Play now")
        fillColor: "#E6000000"
        labelColor: "white"
        onClicked: ModalOverlayNotifier.close(false)
    }
}
