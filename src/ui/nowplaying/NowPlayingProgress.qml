import QtQuick
import Velloria

// The seekable progress bar with the elapsed and total times under it, and
// between them the badge of a transcoding wait or of the sleep timer.
Item {
    id: progress
    objectName: "nowPlayingProgress"
    required property PlayerBarModel bar
    required property NowPlayingControlsModel controls

    implicitHeight: 5 + barArea.height + 5

    Item {
        id: barArea
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.leftMargin: 24
        anchors.rightMargin: 24
        y: 5
        height: 20 + labels.height

        readonly property real fraction: progress.bar.duration > 0
                                         ? Math.min(1, progress.bar.position / progress.bar.duration) : 0
        readonly property real bufferedFraction: progress.bar.duration > 0
                                                 ? Math.min(1, progress.bar.bufferedPosition / progress.bar.duration) : 0
        readonly property real shownFraction: seek.pressed ? seek.dragFraction : fraction

        Accessible.role: Accessible.Slider
        Accessible.name: AppTexts.pick("播放进度", "Playback position")

        Rectangle {
            id: track
            objectName: "nowPlayingProgressTrack"
            y: 10 - height / 2
            width: parent.width
            height: 5
            radius: 2.5
            color: "#3DFFFFFF"

            Rectangle {
                width: parent.width * barArea.bufferedFraction
                height: parent.height
                radius: 2.5
                color: "#62FFFFFF"
            }
            Rectangle {
                width: parent.width * barArea.shownFraction
                height: parent.height
                radius: 2.5
                color: "white"
            }
        }

        // The glow round the thumb while it is held or under the pointer.
        Rectangle {
            x: track.width * barArea.shownFraction - 30
            y: 10 - 30
            width: 60
            height: 60
            radius: 30
            color: "#1FFFFFFF"
            visible: progress.bar.canSeek && (seek.pressed || seek.containsMouse)
        }
        Rectangle {
            objectName: "nowPlayingProgressThumb"
            x: track.width * barArea.shownFraction - 10
            y: 0
            width: 20
            height: 20
            radius: 10
            color: "white"
        }

        Item {
            id: labels
            y: 20
            width: parent.width
            height: 18

            Text {
                objectName: "nowPlayingElapsed"
                text: progress.controls.clock(barArea.shownFraction * progress.bar.duration)
                textFormat: Text.PlainText
                font.pixelSize: 12
                color: "#8AFFFFFF"
            }
            Text {
                objectName: "nowPlayingTotal"
                anchors.right: parent.right
                text: progress.controls.clock(progress.bar.duration)
                textFormat: Text.PlainText
                font.pixelSize: 12
                color: "#8AFFFFFF"
            }
        }

        MouseArea {
            id: seek
            objectName: "nowPlayingSeekArea"
            property real dragFraction: 0
            y: -10
            width: parent.width
            height: 40
            enabled: progress.bar.canSeek
            hoverEnabled: true
            cursorShape: enabled ? Qt.PointingHandCursor : Qt.ArrowCursor
            preventStealing: true
            function at(x) { return Math.max(0, Math.min(1, x / Math.max(1, width))) }
            onPressed: mouse => dragFraction = at(mouse.x)
            onPositionChanged: mouse => { if (pressed) dragFraction = at(mouse.x) }
            onReleased: mouse => progress.bar.seekTo(at(mouse.x))
        }
    }

    // The badge, 2 px above the bottom, centred.
    Row {
        objectName: "nowPlayingBadge"
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 2
        visible: progress.controls.badgeVisible
        spacing: 4

        PlayerGlyph {
            anchors.verticalCenter: parent.verticalCenter
            name: progress.controls.transcoding ? "transcoding" : "timer"
            size: 16
            width: 16
            height: 16
            color: "#8AFFFFFF"
        }
        Text {
            objectName: "nowPlayingBadgeText"
            anchors.verticalCenter: parent.verticalCenter
            text: progress.controls.badgeText
            textFormat: Text.PlainText
            font.pixelSize: 14
            color: "#8AFFFFFF"
        }
    }
}
