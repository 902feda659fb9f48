import QtQuick
import QtTest
import Velloria
import VelloriaTest

// The now-playing page over the six-song queue that plays the fourth: the
// header's tabs, the title tap, the play/pause pager and its volume swipes.
Item {
    id: scene
    width: 400
    height: 760

    Component {
        id: pageComponent
        NowPlayingPage {
            width: scene.width
            height: scene.height
            large: false
            landscape: false
        }
    }

    Component {
        id: panelModelComponent
        NowPlayingPanelModel {}
    }

    TestCase {
        name: "NowPlayingPage"
        when: windowShown

        // A drag in small steps, as a flickable takes it; its press comes
        // late enough not to make a double click with the tap before it.
        function swipe(item, x, y, dx, dy) {
            mousePress(item, x, y, Qt.LeftButton, Qt.NoModifier, 1000)
            for (let i = 1; i <= 10; ++i)
                mouseMove(item, x + dx * i / 10, y + dy * i / 10, 10)
            mouseRelease(item, x + dx, y + dy, Qt.LeftButton, Qt.NoModifier, 10)
        }

        function makePage() {
            const page = createTemporaryObject(pageComponent, scene)
            verify(page !== null)
            return page
        }

        function test_theHeaderTabsMoveThePages() {
            const page = makePage()
            const pages = findChild(page, "nowPlayingTabPages")
            compare(page.model.tabController.length, 3)
            compare(pages.currentIndex, 1)
            compare(findChild(page, "nowPlayingTab0").text, "Suggestion")
            mouseClick(findChild(page, "nowPlayingTab2"))
            compare(page.model.tabController.index, 2)
            compare(pages.currentIndex, 2)
            mouseClick(findChild(page, "nowPlayingTab0"))
            compare(pages.currentIndex, 0)
            // A swipe on the pages selects the tab.
            tryCompare(pages, "contentX", 0)
            swipe(pages, pages.width * 0.8, pages.height / 2, -pages.width * 0.6, 0)
            tryCompare(page.model.tabController, "index", 1)
        }

        function test_theLyricLineFoldsOnTheLyricsTab() {
            const page = makePage()
            const line = findChild(page, "nowPlayingLyricLine")
            page.model.tabController.index = 1
            TestOutput.postLyricLine("")
            tryCompare(line, "height", 0)
            TestOutput.postLyricLine("la la la")
            tryCompare(line, "height", 40)
            compare(findChild(line, "nowPlayingLyricText").text, "la la la")
            page.model.tabController.index = 2
            tryCompare(line, "height", 0)
            page.model.tabController.index = 0
            tryCompare(line, "height", 40)
            TestOutput.postLyricLine("")
        }

        function test_theLargeLayoutHasTwoTabs() {
            const page = makePage()
            page.large = true
            compare(page.model.tabController.length, 2)
            compare(findChild(page, "nowPlayingTab1").text, "Song")
            page.landscape = true
            compare(findChild(page, "nowPlayingTab1").text, "Lyrics")
            verify(findChild(page, "tabPage_lyrics") !== null)
        }

        function test_theTitleTapOpensTheSongsPage() {
            const page = makePage()
            GlobalFlags.nowPlayingOpen = true
            const tap = findChild(page, "nowPlayingTitleTap")
            compare(findChild(page, "nowPlayingTitleText").text, "Song 3")
            mouseClick(tap)
            compare(AppRouter.location, "/song_info?id=s3")
            compare(GlobalFlags.nowPlayingOpen, false)
            AppRouter.pop()
        }

        function test_theCloseButtonClearsTheFlag() {
            const page = makePage()
            GlobalFlags.nowPlayingOpen = true
            mouseClick(findChild(page, "nowPlayingCloseButton"))
            compare(GlobalFlags.nowPlayingOpen, false)
        }

        function test_aTapPlaysOrPausesAndSwipesStepTheVolume() {
            const page = makePage()
            const pager = findChild(page, "playPausePager")
            TestOutput.clear()
            mouseClick(pager)
            compare(TestOutput.calls(), ["toggle"])
            TestOutput.clear()
            for (let i = 0; i < 3; ++i) {
                mouseDrag(pager, 28, 40, 0, -36)
                tryCompare(pager, "page", 2)
                tryCompare(pager, "page", 1)
                tryCompare(pager, "settling", false)
            }
            compare(TestOutput.calls(), ["volumeUp", "volumeUp", "volumeUp"])
            mouseDrag(pager, 28, 16, 0, 36)
            tryCompare(pager, "page", 0)
            tryCompare(pager, "page", 1)
            compare(TestOutput.calls().length, 4)
            compare(TestOutput.calls()[3], "volumeDown")
        }

        // The panel's download and delete buttons for a song the library
        // no longer has: the error toast, no dialog.
        function test_aSongMissingFromTheLibraryToastsAnError() {
            const panelModel = createTemporaryObject(panelModelComponent, scene)
            const before = TestOutput.toastCount()
            panelModel.openDownloadSongDialog("missing")
            tryVerify(() => TestOutput.toastCount() === before + 1)
            compare(TestOutput.lastToastText(), "Failed to get song info")
            panelModel.openDeleteSongDialog("missing")
            tryVerify(() => TestOutput.toastCount() === before + 2)
            compare(TestOutput.lastToastText(), "Failed to get song info")
        }

        function test_theRowNarrowsAt252() {
            const page = makePage()
            const mode = findChild(page, "playModeButton")
            const queue = findChild(page, "nowPlayingQueueButton")
            page.width = 253
            verify(mode.visible && queue.visible)
            page.width = 252
            verify(!mode.visible && !queue.visible)
            verify(findChild(page, "nowPlayingPreviousButton").visible)
        }
    }
}
