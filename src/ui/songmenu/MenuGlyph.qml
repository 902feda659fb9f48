import QtQuick
import QtQuick.Shapes

// The line icons of the song menu and its panels, drawn in a 24 x 24 box
// and scaled to `size`.
Item {
    id: glyph
    property string name
    property color color: "white"
    property real size: 24
    property bool mirrored: false

    readonly property var filled: ({
        "play": "M8 5 L19 12 L8 19 Z",
        "star": "M12 3 L14.6 9 L21 9.5 L16 13.7 L17.6 20 L12 16.6 L6.4 20 L8 13.7 L3 9.5 L9.4 9 Z",
        "heart": "M12 20.5 C12 20.5 3 14.6 3 8.9 C3 6.2 5.1 4 7.7 4 C9.5 4 11 5 12 6.6"
                 + " C13 5 14.5 4 16.3 4 C18.9 4 21 6.2 21 8.9 C21 14.6 12 20.5 12 20.5 Z"
    })
    readonly property var outlined: ({
        "heartOutline": "M12 20.5 C12 20.5 3 14.6 3 8.9 C3 6.2 5.1 4 7.7 4 C9.5 4 11 5 12 6.6"
                        + " C13 5 14.5 4 16.3 4 C18.9 4 21 6.2 21 8.9 C21 14.6 12 20.5 12 20.5 Z",
        "playlistAdd": "M4 6 H15 M4 11 H15 M4 16 H10 M17 12 V20 M13 16 H21",
        "remove": "M5 12 H19",
        "download": "M12 4 V15 M7 10 L12 15 L17 10 M5 19 H19",
        "delete": "M5 7 H19 M10 7 V5 H14 V7 M7 7 L8 19 H16 L17 7 M10.5 10.5 V15.5 M13.5 10.5 V15.5",
        "timer": "M12 21 A8 8 0 1 1 12.01 21 M12 9 V13 L14.5 15 M10 3 H14",
        "speed": "M4.5 17 A8.5 8.5 0 1 1 19.5 17 M12 14 L16 9",
        "person": "M12 12 A4 4 0 1 1 12.01 12 M4.5 20.5 C5.5 16.5 8.5 15 12 15 C15.5 15 18.5 16.5 19.5 20.5",
        "album": "M12 20.5 A8.5 8.5 0 1 1 12.01 20.5 M12 14 A2 2 0 1 1 12.01 14",
        "info": "M12 20.5 A8.5 8.5 0 1 1 12.01 20.5 M12 11 V16.5 M12 7.5 V8",
        "muted": "M4 9.5 H7.5 L12 5.5 V18.5 L7.5 14.5 H4 Z M16 9.5 L21 14.5 M21 9.5 L16 14.5",
        "low": "M4 9.5 H7.5 L12 5.5 V18.5 L7.5 14.5 H4 Z M15.5 9.5 C16.8 10.8 16.8 13.2 15.5 14.5",
        "loud": "M4 9.5 H7.5 L12 5.5 V18.5 L7.5 14.5 H4 Z M15.5 9.5 C16.8 10.8 16.8 13.2 15.5 14.5"
                + " M18 7 C20.8 9.8 20.8 14.2 18 17",
        "boxChecked": "M5 5 H19 V19 H5 Z M8.5 12 L11 14.5 L15.5 9.5",
        "boxEmpty": "M5 5 H19 V19 H5 Z"
    })

    implicitWidth: size
    implicitHeight: size
    Accessible.ignored: true

    Shape {
        anchors.centerIn: parent
        width: 24
        height: 24
        scale: Math.min(glyph.width, glyph.height) / 24
        transform: Scale {
            origin.x: 12
            xScale: glyph.mirrored ? -1 : 1
        }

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
