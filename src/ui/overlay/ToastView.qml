import QtQuick
import QtQuick.Controls
import Velloria

// One toast: the kind's mark and the text on the kind's flat colour, with a
// close button.
Rectangle {
    id: toast
    objectName: "toast"

    property string toastKind: "info"
    property string message: ""
    signal closeRequested()

    readonly property color fill: toastKind === "success" ? "#2E7D32"
                                  : toastKind === "error" ? "#C62828" : "#1565C0"

    implicitHeight: Math.max(48, label.implicitHeight + 24)
    radius: 8
    color: fill

    Accessible.role: Accessible.AlertMessage
    Accessible.name: message

    Label {
        id: mark
        x: 12
        anchors.verticalCenter: parent.verticalCenter
        width: 20
        horizontalAlignment: Text.AlignHCenter
        text: toast.toastKind === "success" ? "\u2713" : toast.toastKind === "error" ? "\u2715" : "i"
        font.pixelSize: 16
        font.weight: Font.Bold
        color: "white"
    }

    Label {
        id: label
        anchors.left: mark.right
        anchors.leftMargin: 10
        anchors.right: close.left
        anchors.rightMargin: 4
        anchors.verticalCenter: parent.verticalCenter
        text: toast.message
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        maximumLineCount: 4
        elide: Text.ElideRight
        font.pixelSize: 14
        color: "white"
    }

    ToolButton {
        id: close
        objectName: "toastClose"
        anchors.right: parent.right
        anchors.rightMargin: 4
        anchors.verticalCenter: parent.verticalCenter
        width: 32
        height: 32
        text: "\u2715"
        font.pixelSize: 12
        palette.buttonText: "white"
        Accessible.name: AppTexts.pick("关闭", "Close")
        onClicked: toast.closeRequested()
    }
}
