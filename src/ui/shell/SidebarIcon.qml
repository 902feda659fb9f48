import QtQuick

// The sidebar's icons, drawn from glyphs every installed font has.
Text {
    id: icon
    property string name
    property real size: 16
    readonly property var glyphs: ({
        "suggestion": "\u2302", "songs": "\u266A", "albums": "\u25CE",
        "artists": "\u263A", "folders": "\u25A4", "favorites": "\u2665",
        "local": "\u25A3", "downloads": "\u2913", "playlists": "\u2630",
        "status": "\u21C4", "more": "\u22EF"
    })
    width: size + 2
    horizontalAlignment: Text.AlignHCenter
    text: glyphs[name] !== undefined ? glyphs[name] : ""
    textFormat: Text.PlainText
    font.pixelSize: size
    Accessible.ignored: true
}
