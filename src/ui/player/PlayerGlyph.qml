import QtQuick
import QtQuick.Shapes

// The icons of the player bar and the now-playing panel, drawn in a 24 x 24
// box and scaled to `size`: filled shapes, or outlines for the line icons.
Item {
    id: glyph
    property string name
    property color color: "white"
    property real size: 24

    readonly property var filled: ({
        "play": "M8 5 L19 12 L8 19 Z",
        "pause": "M6.5 5 H10 V19 H6.5 Z M14 5 H17.5 V19 H14 Z",
        "previous": "M5.5 5 H8 V19 H5.5 Z M19 5 L9 12 L19 19 Z",
        "next": "M16 5 H18.5 V19 H16 Z M5 5 L15 12 L5 19 Z",
        "heart": "M12 20.5 C12 20.5 3 14.6 3 8.9 C3 6.2 5.1 4 7.7 4 C9.5 4 11 5 12 6.6"
                 + " C13 5 14.5 4 16.3 4 C18.9 4 21 6.2 21 8.9 C21 14.6 12 20.5 12 20.5 Z",
        "more": "M5 10.5 H8 V13.5 H5 Z M10.5 10.5 H13.5 V13.5 H10.5 Z M16 10.5 H19 V13.5 H16 Z"
    })
    readonly property var outlined: ({
        "heartOutline": "M12 20.5 C12 20.5 3 14.6 3 8.9 C3 6.2 5.1 4 7.7 4 C9.5 4 11 5 12 6.6"
                        + " C13 5 14.5 4 16.3 4 C18.9 4 21 6.2 21 8.9 C21 14.6 12 20.5 12 20.5 Z",
        "queue": "M4 6 H16 M4 11 H16 M4 16 H11 M15 14 V20 L20 17 Z",
        "repeat": "M5 11 V9 C5 7.9 5.9 7 7 7 H18 M15 4 L18 7 L15 10"
                  + " M19 13 V15 C19 16.1 18.1 17 17 17 H6 M9 14 L6 17 L9 20",
        "repeatOne": "M5 11 V9 C5 7.9 5.9 7 7 7 H18 M15 4 L18 7 L15 10"
                     + " M19 13 V15 C19 16.1 18.1 17 17 17 H6 M9 14 L6 17 L9 20 M11.5 10.5 L12.5 9.8 V14.2",
        "shuffle": "M4 7 H8 L16 17 H20 M17 14 L20 17 L17 20 M4 17 H8 L10.5 13.9"
                   + " M13.5 10.1 L16 7 H20 M17 4 L20 7 L17 10",
        "expand": "M6 15 L12 9 L18 15",
        "collapse": "M6 9 L12 15 L18 9",
        "close": "M6 6 L18 18 M18 6 L6 18",
        "add": "M12 5 V19 M5 12 H19",
        "download": "M12 4 V15 M7 10 L12 15 L17 10 M5 19 H19",
        "delete": "M5 7 H19 M10 7 V5 H14 V7 M7 7 L8 19 H16 L17 7 M10.5 10.5 V15.5 M13.5 10.5 V15.5",
        "suggestions": "M4 18 L9 12 L13 15 L20 6 M15 6 H20 V11",
        "copy": "M9 9 H19 V19 H9 Z M5 15 V5 H15",
        "volumeDown": "M4 9.5 H7.5 L12 6 V18 L7.5 14.5 H4 Z M15.5 12 H20",
        "volumeUp": "M4 9.5 H7.5 L12 6 V18 L7.5 14.5 H4 Z M15.5 12 H20.5 M18 9.5 V14.5",
        "timer": "M12 20.5 A7.5 7.5 0 1 1 12 5.5 A7.5 7.5 0 1 1 12 20.5 Z M12 9 V13 L14.5 15 M10 2.5 H14",
        "transcoding": "M4 8 H17 M14 5 L17 8 L14 11 M20 16 H7 M10 13 L7 16 L10 19",
        "downloaded": "M12 20.5 A8.5 8.5 0 1 1 12 3.5 A8.5 8.5 0 1 1 12 20.5 Z M8 12 L11 15 L16 9"
    })

    implicitWidth: size
    implicitHeight: size
    Accessible.ignored: true

    Shape {
        anchors.centerIn: parent
        width: 24
        height: 24
        scale: Math.min(glyph.width, glyph.height) / 24

        ShapePath {
            strokeColor: glyph.outlined[glyph.name] !== undefined ? glyph.color : "transparent"
            strokeWidth: glyph.outlined[glyph.name] !== undefined ? 1.8 : -1
            fillColor: glyph.filled[glyph.name] !== undefined ? glyph.color : "transparent"
            capStyle: ShapePath.RoundCap
            joinStyle: ShapePath.RoundJoin
            PathSvg {
                path: glyph.filled[glyph.name] !== undefined ? glyph.filled[glyph.name]
                      : glyph.outlined[glyph.name] !== undefined ? glyph.outlined[glyph.name]
                      : ""
            }
        }
    }
}
