import QtQuick
import QtTest
import Velloria

// The lyric panel on its own: the offset column from the menu, the steps
// it shows, a drag that picks a line, and an untimed lyric as text.
Item {
    id: scene
    width: 600
    height: 500

    LyricPanel {
        id: timed
        width: 600
        height: 500
        lyricPair: ["[00:01.000]one\n[00:05.000]two\n[01:10.000]three\n[01:20.000]four\n[01:30.000]five\n[01:40.000]six\n[01:50.000]seven\n[02:00.000]eight\n", ""]
        adjuster: model.offsetAdjuster
    }
    NowPlayingPanelModel { id: model }

    LyricPanel {
        id: untimed
        z: -1
        width: 300
        height: 300
        lyricPair: ["just some words", ""]
    }

    TestCase {
        name: "LyricPanel"
        when: windowShown

        function test_theOffsetColumnStepsAndHides() {
            const column = findChild(timed, "lyricOffsetPanel")
            const area = findChild(timed, "lyricArea")
            verify(!model.offsetAdjuster.panelVisible)
            verify(column.x >= area.width)
            model.offsetAdjuster.panelVisible = true
            tryCompare(column, "x", area.width - column.width)
            const increase = findChild(column, "offsetIncrease")
            mouseClick(increase)
            mouseClick(increase)
            mouseClick(increase)
            compare(findChild(column, "offsetText").text, "1.5s")
            mouseClick(findChild(column, "offsetReset"))
            compare(findChild(column, "offsetText").text, "0.0s")
            // The menu button hides the shown column.
            mouseClick(findChild(timed, "lyricMenuButton"))
            verify(!model.offsetAdjuster.panelVisible)
            tryVerify(() => column.x >= area.width)
        }

        function test_aDragPicksALine() {
            const lines = findChild(timed, "lyricLines")
            const selection = findChild(timed, "lyricSelection")
            tryCompare(lines, "count", 8)
            verify(!selection.visible)
            mouseDrag(lines, lines.width / 2, lines.height / 2 + 100, 0, -160)
            tryVerify(() => selection.visible)
            tryVerify(() => lines.currentIndex > 0)
            const time = findChild(timed, "lyricSelectionTime").text
            verify(/^\d\d:\d\d$/.test(time), time)
            verify(time !== "00:01", time)
        }

        function test_anUntimedLyricReadsAsText() {
            const plain = findChild(untimed, "lyricPlainText")
            verify(plain.visible)
            verify(!findChild(untimed, "lyricLines").visible)
        }
    }
}
