import QtQuick
import QtQuick.Shapes

// An alien's head in outline: a head narrowing to the chin and two slanted
// almond eyes. Drawn in a 24 x 24 box, scaled to the item.
Item {
    id: icon
    property color color: "#9E9E9E"
    implicitWidth: 24
    implicitHeight: 24

    Shape {
        anchors.centerIn: parent
        width: 24
        height: 24
        scale: Math.min(icon.width, icon.height) / 24

        ShapePath {
            strokeColor: icon.color
            strokeWidth: 1.6
            fillColor: "transparent"
            joinStyle: ShapePath.RoundJoin
            PathSvg {
                path: "M12 2.5 C6.8 2.5 3.5 6.1 3.5 10.2 C3.5 15.1 8.4 21.5 12 21.5"
                      + " C15.6 21.5 20.5 15.1 20.5 10.2 C20.5 6.1 17.2 2.5 12 2.5 Z"
            }
        }

        ShapePath {
            strokeColor: icon.color
            strokeWidth: 1.4
            fillColor: "transparent"
            joinStyle: ShapePath.RoundJoin
            PathSvg {
                path: "M6.2 10.6 C8.6 10.2 10.4 11.4 10.9 13.6 C8.5 14.0 6.7 12.8 6.2 10.6 Z"
                      + " M17.8 10.6 C15.4 10.2 13.6 11.4 13.1 13.6 C15.5 14.0 17.3 12.8 17.8 10.6 Z"
            }
        }
    }
}
