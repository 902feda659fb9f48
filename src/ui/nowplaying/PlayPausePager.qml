import QtQuick
import Velloria

// The round play/pause control: a vertical pager of three pages whose
// middle page plays or pauses. Swiping it up shows the volume-up page and
// steps the volume up, swiping it down the volume-down page; either way it
// returns to the middle page shortly after.
Rectangle {
    id: pager
    objectName: "playPausePager"
    required property PlayerBarModel bar
    required property NowPlayingControlsModel controls
    // The page the pager rests on: 0 volume down, 1 play/pause, 2 volume up.
    property int page: 1
    // How far the pages are moved up, a page being one box high.
    property real offset: page * 56
    readonly property bool settling: settle.running

    width: 56
    height: 56
    radius: 30
    color: "transparent"
    border.width: 2
    border.color: "white"
    clip: true
    activeFocusOnTab: true

    Accessible.role: Accessible.Button
    Accessible.name: bar.playing ? AppTexts.pick("暂停", "Pause") : AppTexts.pick("播放", "Play")
    Accessible.onPressAction: pager.tapMiddle()
    Keys.onSpacePressed: pager.tapMiddle()
    Keys.onUpPressed: pager.swipeTo(2)
    Keys.onDownPressed: pager.swipeTo(0)

    function tapMiddle() {
        if (page === 1 && !settle.running)
            bar.togglePlayPause()
    }

    // Moves to `target` and, once there, tells the model which page it settled on.
    function swipeTo(target) {
        target = Math.max(0, Math.min(2, target))
        settle.stop()
        settle.destination = target
        settle.from = offset
        settle.to = target * 56
        settle.duration = 150
        settle.start()
    }

    NumberAnimation {
        id: settle
        property int destination: 1
        target: pager
        property: "offset"
        easing.type: Easing.Bezier
        easing.bezierCurve: [0, 0, 0.58, 1, 1, 1]
        onFinished: {
            const settled = settle.destination
            const moved = settled !== pager.page
            pager.page = settled
            pager.offset = Qt.binding(() => pager.page * 56)
            if (moved && settled !== 1)
                pager.controls.onVolumePagerSwiped(settled)
        }
    }

    Connections {
        target: pager.controls
        function onReturnToMiddlePage() {
            if (pager.page === 1)
                return
            settle.stop()
            settle.destination = 1
            settle.from = pager.offset
            settle.to = 56
            settle.duration = 300
            settle.start()
        }
    }

    Column {
        y: -pager.offset
        width: parent.width

        Item {
            width: 56
            height: 56
            PlayerGlyph {
                anchors.centerIn: parent
                name: "volumeDown"
                size: 30
                width: 30
                height: 30
                color: "white"
            }
        }
        Item {
            width: 56
            height: 56
            Rectangle {
                objectName: "playPauseArea"
                anchors.centerIn: parent
                width: 52
                height: 52
                radius: 26
                color: drag.pressed && !drag.dragged ? "#3DFFFFFF" : "transparent"
            }
            PlayerGlyph {
                objectName: "playPauseGlyph"
                anchors.centerIn: parent
                name: pager.bar.playing ? "pause" : "play"
                size: 40
                width: 40
                height: 40
                color: "white"
            }
        }
        Item {
            width: 56
            height: 56
            PlayerGlyph {
                anchors.centerIn: parent
                name: "volumeUp"
                size: 30
                width: 30
                height: 30
                color: "white"
            }
        }
    }

    MouseArea {
        id: drag
        objectName: "playPauseDragArea"
        property real startY: 0
        property real startOffset: 0
        property bool dragged: false
        anchors.fill: parent
        preventStealing: true
        cursorShape: Qt.PointingHandCursor

        onPressed: mouse => {
            settle.stop()
            startY = mouse.y
            startOffset = pager.offset
            dragged = false
        }
        onPositionChanged: mouse => {
            const dy = mouse.y - startY
            if (Math.abs(dy) > 4)
                dragged = true
            if (dragged)
                pager.offset = Math.max(0, Math.min(112, startOffset - dy))
        }
        onReleased: mouse => {
            if (!dragged) {
                pager.tapMiddle()
                return
            }
            // A third of a page is enough to turn it.
            const moved = pager.offset - pager.page * 56
            const step = moved > 56 / 3 ? 1 : moved < -56 / 3 ? -1 : 0
            pager.swipeTo(pager.page + step)
        }
        onCanceled: pager.swipeTo(pager.page)
        onWheel: wheel => {
            if (settle.running || pager.page !== 1 || wheel.angleDelta.y === 0)
                return
            pager.swipeTo(wheel.angleDelta.y < 0 ? 2 : 0)
        }
    }
}
