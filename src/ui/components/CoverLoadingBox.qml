import QtQuick
import Velloria

// A box in place of a picture still loading, with a spinning arc in its
// middle. Light on purpose: a grid shows hundreds of them at once, so the arc
// is one prepared picture turned by an animator rather than a busy control
// or a shape drawn again at every frame.
Rectangle {
    id: box
    // The box's colour; none: light grey at 60 % opacity.
    property var boxColor: undefined
    color: boxColor !== undefined ? boxColor : Qt.rgba(0xEE / 255, 0xEE / 255, 0xEE / 255, 0.6)
    Accessible.role: Accessible.ProgressBar
    Accessible.name: AppTexts.pick("加载中", "Loading")

    Image {
        anchors.centerIn: parent
        width: Math.max(8, Math.min(box.width, box.height, 48) * 0.5)
        height: width
        source: "qrc:/Velloria/assets/images/spinner.png"
        sourceSize: Qt.size(64, 64)
        smooth: true

        RotationAnimator on rotation {
            from: 0
            to: 360
            duration: 1000
            loops: Animation.Infinite
            running: box.visible
        }
    }
}
