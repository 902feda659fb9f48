import QtQuick
import QtQuick.Controls
import Velloria

// A box in place of a picture still loading, with a spinner in its middle.
Rectangle {
    id: box
    // The box's colour; none: light grey at 60 % opacity.
    property var boxColor: undefined
    color: boxColor !== undefined ? boxColor : Qt.rgba(0xEE / 255, 0xEE / 255, 0xEE / 255, 0.6)

    BusyIndicator {
        anchors.centerIn: parent
        width: Math.min(parent.width, parent.height, 48) * 0.6
        height: width
        running: box.visible
        Accessible.name: AppTexts.pick("加载中", "Loading")
    }
}
