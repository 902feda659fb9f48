import QtQuick
import QtQuick.Shapes

// A circular progress indicator: the arc of `value` (0..1), or a turning
// quarter arc while `value` is undefined.
Item {
    id: ring

    property var value: undefined
    property real strokeWidth: 4
    property color color: "white"
    property bool running: true

    readonly property bool determinate: value !== undefined && value !== null
    implicitWidth: 20
    implicitHeight: 20

    Accessible.role: Accessible.ProgressBar
    Accessible.name: determinate ? Math.round(value * 100) + "%" : ""

    Shape {
        id: shape
        anchors.fill: parent

        ShapePath {
            strokeColor: ring.color
            strokeWidth: ring.strokeWidth
            fillColor: "transparent"
            capStyle: ShapePath.RoundCap

            PathAngleArc {
                centerX: ring.width / 2
                centerY: ring.height / 2
                radiusX: Math.max(0, ring.width / 2 - ring.strokeWidth / 2)
                radiusY: Math.max(0, ring.height / 2 - ring.strokeWidth / 2)
                startAngle: -90
                sweepAngle: ring.determinate ? 360 * Math.max(0, Math.min(1, ring.value)) : 90
            }
        }

        RotationAnimator on rotation {
            running: ring.running && !ring.determinate && ring.visible
            from: 0
            to: 360
            duration: 1000
            loops: Animation.Infinite
        }
    }
}
