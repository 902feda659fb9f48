import QtQuick
import Velloria

// The panel's disc: the cover as a round picture (the application icon
// without one) that turns once in 20 s while a song plays.
Item {
    id: disc
    property string source
    property bool turning: false
    readonly property real side: Math.max(0, Math.min(width, height) * 0.8)

    Accessible.role: Accessible.Graphic
    Accessible.name: AppTexts.pick("专辑封面", "Album cover")

    Rectangle {
        anchors.centerIn: parent
        width: disc.side + 24
        height: width
        radius: width / 2
        color: "#E6111111"
        border.color: "#1FFFFFFF"
        border.width: 1

        Image {
            id: picture
            anchors.centerIn: parent
            width: disc.side
            height: disc.side
            source: disc.source !== "" ? disc.source : "qrc:/Velloria/assets/icons/icon.png"
            sourceSize: Qt.size(Math.ceil(disc.side * Screen.devicePixelRatio),
                                Math.ceil(disc.side * Screen.devicePixelRatio))
            fillMode: Image.PreserveAspectFit
            asynchronous: true
            smooth: true

            RotationAnimator on rotation {
                from: 0
                to: 360
                duration: 20000
                loops: Animation.Infinite
                running: disc.turning && disc.visible
            }
        }
    }
}
