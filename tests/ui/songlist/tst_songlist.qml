import QtQuick
import QtQuick.Controls
import QtTest
import Velloria
import VelloriaTest

// The list of every song over a small library: rows, marks, taps,
// multi-select and select-all.
Item {
    id: scene
    width: 800
    height: 600

    Component {
        id: batchBar
        MultiSelectActionBar {
            ToolButton { text: "Download" }
        }
    }

    SongSourceView {
        id: view
        anchors.fill: parent
        bar: batchBar
        Component.onCompleted: {
            source.type = "all_music"
            source.load()
        }
    }

    TestCase {
        id: test
        name: "SongList"
        when: windowShown

        function init() {
            tryCompare(view.source, "count", 30)
            tryCompare(view.source, "loading", false)
            PlayLog.clear()
            view.source.offline = false
            view.source.playing = false
            PlayerFeed.report(undefined)
            if (view.source.multiSelect)
                view.source.toggleMultiSelect(null)
            view.positionViewAtBeginning()
        }

        function tile(row) {
            const item = view.itemAtIndex(row)
            verify(item !== null, "row " + row + " is built")
            return item
        }

        function headerButton(name) {
            const button = findChild(view.headerItem, name)
            verify(button !== null, name)
            return button
        }

        function test_rowsShowTheirSongs() {
            compare(tile(0).title, "Song 0")
            compare(tile(0).numberText, "1")
            compare(tile(0).tagText, "mp3 320K")
            compare(tile(1).tagText, AppTexts.pick("未知时长", "Unknown Duration"))
            verify(tile(2).starred)
            // Built lazily: far rows do not exist until they scroll in.
            compare(view.itemAtIndex(29), null)
        }

        function test_currentAndPlayingRow() {
            PlayerFeed.report({ "id": "s3" })
            verify(tile(3).current)
            verify(!tile(2).current)
            verify(!tile(3).playing)
            view.source.playing = true
            verify(tile(3).playing)
            compare(view.source.currentRow(), 3)
            view.locateCurrent()
        }

        // Rows scrolled under the pinned "Play All" bar never show through it.
        function test_thePinnedBarIsOpaqueOverScrolledRows() {
            view.contentY = view.originY + 64 * 10 + 30
            const bar = view.headerItem
            compare(bar.mapToItem(view, 0, 0).y, 0)
            verify(view.itemAtIndex(10).mapToItem(view, 0, 0).y < bar.height)
            verify(bar.z > view.itemAtIndex(10).z)
            compare(bar.fill.a, 1)
        }

        // At rest the rows up to two windows away are made; a scroll of more
        // than a screen gives the rows left behind back, and they are made
        // again once the list rests.
        function test_restingListMakesRowsAhead() {
            // Past the usual buffer of 320 px below a 600 px list.
            tryVerify(() => view.itemAtIndex(20) !== null)
            view.contentY = view.originY + 700
            compare(view.itemAtIndex(0), null)
            tryVerify(() => view.itemAtIndex(0) !== null)
            verify(view.itemAtIndex(29) !== null)
        }

        function test_tapPlaysFromTheRow() {
            mouseClick(tile(4))
            compare(PlayLog.rows, [4])
            mouseClick(headerButton("playAllButton"))
            compare(PlayLog.rows, [4, -1])
        }

        function test_offlineRowsWithoutAFileAreInert() {
            view.source.offline = true
            verify(!tile(5).playable)
            mouseClick(tile(5))
            compare(PlayLog.rows, [])
        }

        function test_multiSelectAndSelectAll() {
            mouseClick(headerButton("multiSelectButton"))
            verify(view.source.multiSelect)
            compare(GlobalFlags.multiSelectBar, batchBar)
            mouseClick(tile(1))
            mouseClick(tile(3))
            compare(view.source.selectedCount, 2)
            verify(tile(3).selected)
            compare(PlayLog.rows, [])
            mouseClick(tile(3))
            verify(!tile(3).selected)
            mouseClick(headerButton("selectAllButton"))
            verify(view.source.allSelected)
            compare(view.source.selectedCount, 30)
            mouseClick(headerButton("selectAllButton"))
            compare(view.source.selectedCount, 0)
            mouseClick(tile(0))
            mouseClick(headerButton("finishedButton"))
            verify(!view.source.multiSelect)
            compare(view.source.selectedCount, 0)
            compare(GlobalFlags.multiSelectBar, null)
        }

        function test_searchNarrowsAndDropsSelection() {
            view.source.toggleMultiSelect(batchBar)
            view.source.toggleSelected(20)
            view.source.searchText = "song 1"
            compare(view.source.count, 11)
            compare(view.source.selectedCount, 0)
            view.source.searchText = ""
            compare(view.source.count, 30)
        }
    }
}
