import QtQuick
import QtQuick.Shapes
import Velloria

// The hint beside the index bar while a finger is on it: the touched letter,
// large, in a grey drop whose tip points at the bar.
Item {
    id: bubble
    property string letter: ""
    // The drop's round part; the tip reaches 0.6 of it further right.
    readonly property real radius: 28
    readonly property real tip: radius * 2.6
    // Where the round part's edge meets the lines to the tip.
    readonly property real tangentAngle: Math.acos(1 / 1.6)

    width: tip
    height: radius * 2

    Shape {
        anchors.fill: parent
        ShapePath {
            fillColor: Qt.rgba(Theme.colors.inverseSurface.r, Theme.colors.inverseSurface.g,
                               Theme.colors.inverseSurface.b, 0.85)
            strokeColor: "transparent"
            startX: bubble.tip
            startY: bubble.radius
            PathLine {
                x: bubble.radius + bubble.radius * Math.cos(bubble.tangentAngle)
                y: bubble.radius - bubble.radius * Math.sin(bubble.tangentAngle)
            }
            PathArc {
                x: bubble.radius + bubble.radius * Math.cos(bubble.tangentAngle)
                y: bubble.radius + bubble.radius * Math.sin(bubble.tangentAngle)
                radiusX: bubble.radius
                radiusY: bubble.radius
                useLargeArc: true
                direction: PathArc.Counterclockwise
            }
            PathLine {
                x: bubble.tip
                y: bubble.radius
            }
        }
    }

    Text {
        x: 0
        width: bubble.radius * 2
        height: bubble.height
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        text: bubble.letter
        textFormat: Text.PlainText
        font.pixelSize: 26
        font.bold: true
        color: Theme.colors.inverseOnSurface
    }
}
