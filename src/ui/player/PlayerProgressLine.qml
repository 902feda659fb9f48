import QtQuick
import Velloria

// The seekable 2-px line along the bar's top edge: played, buffered and a
// thumb; clicking or dragging seeks the current output.
Item {
    id: line
    objectName: "playerProgressLine"
    required property PlayerBarModel model
    property color tint
    property bool dark
    readonly property real fraction: model.duration > 0
                                     ? Math.min(1, model.position / model.duration) : 0
    readonly property real bufferedFraction: model.duration > 0
                                             ? Math.min(1, model.bufferedPosition / model.duration) : 0
    readonly property real shownFraction: drag.pressed ? drag.dragFraction : fraction

    Accessible.role: Accessible.Slider
    Accessible.name: AppTexts.pick("播放进度", "Playback position")

    Rectangle {
        id: track
        anchors.verticalCenter: parent.verticalCenter
        width: parent.width
        height: 2
        radius: 1
        color: "#1F000000"

        Rectangle {
            width: parent.width * line.bufferedFraction
            height: parent.height
            radius: 1
            color: line.model.withLightness(line.tint, 0.8)
            opacity: 0.5
        }
        Rectangle {
            width: parent.width * line.shownFraction
            height: parent.height
            radius: 1
            color: line.model.withLightness(line.tint, 0.6)
        }
    }

    Rectangle {
        objectName: "progressThumb"
        x: line.width * line.shownFraction - 4
        anchors.verticalCenter: parent.verticalCenter
        width: 8
        height: 8
        radius: 4
        visible: line.model.canSeek && (drag.containsMouse || drag.pressed)
        color: line.dark ? line.model.withAlpha(line.model.withLightness(line.tint, 0.8), 0.8)
                         : line.tint
    }

    MouseArea {
        id: drag
        property real dragFraction: 0
        anchors.fill: parent
        enabled: line.model.canSeek
        hoverEnabled: true
        cursorShape: enabled ? Qt.PointingHandCursor : Qt.ArrowCursor
        function at(x) { return Math.max(0, Math.min(1, x / Math.max(1, width))) }
        onPressed: mouse => dragFraction = at(mouse.x)
        onPositionChanged: mouse => { if (pressed) dragFraction = at(mouse.x) }
        onReleased: mouse => line.model.seekTo(at(mouse.x))
    }
}
