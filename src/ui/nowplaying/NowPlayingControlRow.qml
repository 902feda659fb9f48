import QtQuick
import Velloria

// Previous, the play/pause pager and next, spread evenly; with room, the
// play-mode button before them and the queue button after.
Item {
    id: row
    objectName: "nowPlayingControlRow"
    required property PlayerBarModel bar
    required property NowPlayingControlsModel controls
    // Above 252 px the row has room for all five.
    property bool wide: true
    // Opens the play queue; none leaves the button without an action.
    property var openQueue: null

    implicitHeight: 30 + 56 + 30

    Row {
        id: buttons
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        anchors.verticalCenter: parent.verticalCenter
        readonly property int count: row.wide ? 5 : 3
        readonly property real itemsWidth: (row.wide ? 2 * 30 : 0) + 2 * 30 + 56
        // Equal space around each button.
        readonly property real gap: Math.max(0, (width - itemsWidth) / count)
        leftPadding: gap / 2
        spacing: gap

        PlayerIconButton {
            objectName: "playModeButton"
            anchors.verticalCenter: parent.verticalCenter
            visible: row.wide
            box: 30
            glyph: row.bar.playMode === 1 ? "shuffle" : row.bar.playMode === 2 ? "repeatOne" : "repeat"
            glyphSize: 24
            color: "white"
            Accessible.name: row.bar.playMode === 1 ? AppTexts.pick("随机播放", "Shuffle Play")
                           : row.bar.playMode === 2 ? AppTexts.pick("单曲循环", "Single Loop")
                           : AppTexts.pick("顺序播放", "Sequential Play")
            onClicked: row.bar.cyclePlayMode()
        }
        PlayerIconButton {
            objectName: "nowPlayingPreviousButton"
            anchors.verticalCenter: parent.verticalCenter
            box: 30
            glyph: "previous"
            glyphSize: 24
            enabled: row.controls.hasPrevious
            // The row's own dimmed white, not the button's faded one.
            opacity: 1
            color: enabled ? "white" : "#62FFFFFF"
            Accessible.name: AppTexts.pick("上一首", "Previous")
            onClicked: row.bar.previous()
        }
        PlayPausePager {
            anchors.verticalCenter: parent.verticalCenter
            bar: row.bar
            controls: row.controls
        }
        PlayerIconButton {
            objectName: "nowPlayingNextButton"
            anchors.verticalCenter: parent.verticalCenter
            box: 30
            glyph: "next"
            glyphSize: 24
            enabled: row.controls.hasNext
            opacity: 1
            color: enabled ? "white" : "#62FFFFFF"
            Accessible.name: AppTexts.pick("下一首", "Next")
            onClicked: row.bar.next()
        }
        PlayerIconButton {
            objectName: "nowPlayingQueueButton"
            anchors.verticalCenter: parent.verticalCenter
            visible: row.wide
            box: 30
            glyph: "queue"
            glyphSize: 24
            color: "white"
            Accessible.name: AppTexts.pick("播放列表", "Play Queue")
            onClicked: if (row.openQueue) row.openQueue()
        }
    }
}
