import QtQuick

// A filled box whose top and bottom corners are rounded apart: a bottom
// sheet rounds only its top, a side sheet none, a floating panel all four.
Item {
    id: shape
    property real topRadius: 0
    property real bottomRadius: 0
    property color color: "transparent"

    readonly property real radius: Math.max(topRadius, bottomRadius)

    clip: true

    Rectangle {
        x: 0
        y: shape.topRadius > 0 || shape.radius === 0 ? 0 : -shape.radius
        width: shape.width
        height: shape.height + (shape.topRadius > 0 || shape.radius === 0 ? 0 : shape.radius)
                + (shape.bottomRadius > 0 || shape.radius === 0 ? 0 : shape.radius)
        radius: shape.radius
        color: shape.color
    }
}
