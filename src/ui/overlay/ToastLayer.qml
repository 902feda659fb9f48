import QtQuick
import Velloria

// The window's toasts, stacked at the top right corner, 400 wide, newest on
// top. Each closes by itself after 3 s, or by its close button.
ListView {
    id: toasts
    objectName: "toastLayer"
    width: 400
    height: contentHeight
    spacing: 8
    interactive: false
    model: Toasts

    delegate: ToastView {
        required property int toastId
        required property string kind
        required property string text
        width: toasts.width
        toastKind: kind
        message: text
        onCloseRequested: Toasts.dismiss(toastId)
    }

    add: Transition {
        NumberAnimation {
            property: "opacity"
            from: 0
            to: 1
            duration: 200
        }
        NumberAnimation {
            property: "x"
            from: 40
            to: 0
            duration: 200
            easing.type: Easing.OutCubic
        }
    }
    remove: Transition {
        NumberAnimation {
            property: "opacity"
            to: 0
            duration: 200
        }
    }
    displaced: Transition {
        NumberAnimation {
            property: "y"
            duration: 200
            easing.type: Easing.OutCubic
        }
    }
}
