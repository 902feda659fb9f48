import QtQuick
import QtQuick.Window
import Velloria

// The overlay instance's only view: a frameless, transparent, click-through
// window that shows what the main instance sends.
Window {
    id: overlay
    objectName: "desktopLyricsOverlay"
    visible: true
    width: 800
    height: 120
    title: ""
    color: "transparent"
    flags: Qt.FramelessWindowHint | Qt.WindowStaysOnTopHint | Qt.WindowTransparentForInput | Qt.Tool

    property string lyric: ""

    Text {
        anchors.centerIn: parent
        text: overlay.lyric
        textFormat: Text.PlainText
        color: "white"
        style: Text.Outline
        styleColor: "#80000000"
        font.pixelSize: 32
    }
}
