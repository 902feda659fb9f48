import QtQuick
import QtQuick.Window
import Velloria

// The overlay instance's only view: a frameless, transparent, click-through
// strip across the screen that shows what the main instance sends. It spans
// only the lines, not the whole screen, so a desktop without compositing
// loses no more than the strip to the window's background.
Window {
    id: overlay
    objectName: "desktopLyricsOverlay"
    visible: DesktopLyricsOverlayModel.shown
    x: Screen.virtualX
    y: Screen.virtualY + DesktopLyricsOverlayModel.top
    width: Screen.width
    height: lines.implicitHeight
    title: ""
    color: "transparent"
    flags: Qt.FramelessWindowHint | Qt.WindowStaysOnTopHint | Qt.WindowTransparentForInput
           | Qt.WindowDoesNotAcceptFocus | Qt.Tool

    Binding {
        target: DesktopLyricsOverlayModel
        property: "screenHeight"
        value: overlay.Screen.height
    }

    Column {
        id: lines
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.leftMargin: 48
        anchors.rightMargin: 48
        opacity: DesktopLyricsOverlayModel.textOpacity

        Text {
            objectName: "firstLine"
            width: parent.width
            height: DesktopLyricsOverlayModel.lineHeight
            text: DesktopLyricsOverlayModel.firstLine
            textFormat: Text.PlainText
            color: DesktopLyricsOverlayModel.textColor
            font.pixelSize: DesktopLyricsOverlayModel.textSize
            font.weight: Font.Bold
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            maximumLineCount: 1
            elide: Text.ElideRight
        }

        Text {
            objectName: "secondLine"
            visible: DesktopLyricsOverlayModel.hasSecondLine
            width: parent.width
            height: DesktopLyricsOverlayModel.lineHeight
            text: DesktopLyricsOverlayModel.secondLine
            textFormat: Text.PlainText
            color: DesktopLyricsOverlayModel.textColor
            font.pixelSize: DesktopLyricsOverlayModel.textSize
            font.weight: Font.Bold
            // A line too long to fit keeps its start and is cut at its end.
            horizontalAlignment: implicitWidth > width ? Text.AlignLeft : Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            maximumLineCount: 1
            clip: true
        }
    }
}
