import QtQuick
import QtQuick.Controls
import QtTest
import Velloria
import VelloriaTest

// The albums grid and the artists index driven by taps and drags: the grid
// grows as it scrolls and opens an album; the index bar jumps by letter and
// shows its bubble; a long press copies a name; the search narrows.
Item {
    id: scene
    width: 1000
    height: 700

    Loader {
        id: loader
        anchors.fill: parent
    }
    Component {
        id: albumsPage
        AlbumsPage {}
    }
    Component {
        id: artistsPage
        ArtistsPage {}
    }

    TestCase {
        id: test
        name: "BrowsePages"
        when: windowShown

        function open(page) {
            loader.sourceComponent = undefined
            loader.sourceComponent = page
        }

        function named(name) {
            const item = findChild(loader.item, name)
            verify(item !== null, name)
            return item
        }

        function test_1_albumGridGrowsAndOpens() {
            open(albumsPage)
            const grid = named("albumGrid")
            // The first screen comes before the whole list: wait for both.
            tryCompare(named("albumGridModel"), "loading", false)
            compare(grid.count, 90)
            grid.positionViewAtEnd()
            tryCompare(grid, "count", 130)
            grid.positionViewAtBeginning()
            tryVerify(() => grid.itemAtIndex(0) !== null)
            compare(grid.itemAtIndex(0).title, "Album 0")
            AppRouter.go("/")
            mouseClick(grid.itemAtIndex(0))
            tryVerify(() => AppRouter.location.startsWith("/songs?"))
            verify(AppRouter.location.indexOf("id=al000") >= 0)
            const search = named("albumSearch")
            mouseClick(search)
            keyClick(Qt.Key_2)
            keyClick(Qt.Key_9)
            // "29" and "129".
            tryCompare(grid, "count", 2)
            mouseClick(named("albumSearchClear"))
            tryCompare(grid, "count", 130)
            loader.sourceComponent = undefined
        }

        function test_2_indexBarJumpsAndShowsTheLetter() {
            open(artistsPage)
            const list = named("artistList")
            tryCompare(list, "count", 1 + 26 * 3 + 3 + 1)
            const bar = named("artistIndexBar")
            compare(bar.letters.length, 28)
            tryCompare(bar, "height", 28 * bar.letterHeight)
            const m = bar.letters.indexOf("M")
            const bubble = named("indexBubble")
            mousePress(bar, bar.width / 2, (m + 0.5) * bar.letterHeight)
            tryCompare(bubble, "visible", true)
            compare(bubble.letter, "M")
            // The list starts at the first "M" row.
            compare(list.model.rowForLetter("M"), 1 + 12 * 3)
            tryVerify(() => list.indexAt(10, list.contentY + 5) === 1 + 12 * 3)
            mouseMove(bar, bar.width / 2, (bar.letters.length - 0.5) * bar.letterHeight)
            compare(bubble.letter, "#")
            mouseRelease(bar, bar.width / 2, (bar.letters.length - 0.5) * bar.letterHeight)
            compare(bubble.visible, false)
            // Near the end the list cannot bring the row to the top: it shows.
            const hash = list.model.rowForLetter("#")
            compare(hash, 1 + 26 * 3)
            tryVerify(() => list.itemAtIndex(hash) !== null
                      && list.itemAtIndex(hash).y >= list.contentY
                      && list.itemAtIndex(hash).y + 56 <= list.contentY + list.height)
            loader.sourceComponent = undefined
        }

        function test_3_longPressCopiesAndSearchNarrows() {
            open(artistsPage)
            const list = named("artistList")
            tryCompare(list, "count", 83)
            tryVerify(() => list.itemAtIndex(1) !== null)
            const row = findChild(list, "artistRow1")
            verify(row !== null)
            mousePress(row)
            tryVerify(() => Probe.clipboardText() === "Artist 0", 2000)
            mouseRelease(row)
            const search = named("artistSearch")
            mouseClick(search)
            for (const key of [Qt.Key_B, Qt.Key_Space, Qt.Key_A, Qt.Key_N, Qt.Key_D])
                keyClick(key)
            // "1 Band".."3 Band" and the two added rows; the field keeps its focus.
            tryCompare(list, "count", 5)
            verify(search.activeFocus)
            compare(named("artistRatingButton").visible, true)
            loader.sourceComponent = undefined
        }
    }
}
