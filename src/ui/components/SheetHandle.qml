import QtQuick
import Velloria

// The grab bar at the top of a sheet: secondary, and on-surface while a
// press on it lasts.
Item {
    id: handle
    objectName: "sheetHandle"
    implicitWidth: 50
    implicitHeight: 13
    readonly property bool pressed: press.pressed

    Accessible.role: Accessible.Grip
    Accessible.name: AppTexts.pick("拖动关闭", "Drag to close")

    Rectangle {
        y: 8
        width: 50
        height: 5
        radius: 10
        color: handle.pressed ? Theme.colors.onSurface : Theme.colors.secondary
    }

    TapHandler {
        id: press
        gesturePolicy: TapHandler.DragThreshold
    }
}
