import QtQuick
import QtTest
import Velloria
import VelloriaTest

// Taps on the bar and the panel: the title, the cover's toggle, the
// carousel's jumps and the panel's panes.
Item {
    id: scene
    width: 1000
    height: 600

    PlayerBar {
        id: shellBar
        y: 400
        width: parent.width
        inShell: true
    }
    PlayerBar {
        id: panelBar
        y: 500
        width: parent.width
        inShell: false
    }
    NowPlayingPanel {
        id: panel
        width: parent.width
        height: 300
    }

    TestCase {
        name: "PlayerBar"
        when: windowShown

        function init() {
            GlobalFlags.nowPlayingOpen = false
            AppRouter.go("/")
        }

        // The rows of the page scroll under the shell's bar: nothing of them
        // shows through, from the first frame on (the tint fades in over the base).
        function test_theShellBarIsOpaque() {
            const base = findChild(shellBar, "playerBarBase")
            verify(base !== null && base.visible)
            compare(base.color.a, 1)
            compare(base.width, shellBar.width)
            for (let item = base; item !== scene; item = item.parent)
                compare(item.opacity, 1)
        }

        function test_titleTapOpensThenClosesAndShowsTheSong() {
            const title = findChild(panelBar, "playerBarTitle")
            verify(title !== null)
            mouseClick(title)
            verify(GlobalFlags.nowPlayingOpen)
            compare(AppRouter.location, "/")
            mouseClick(title)
            verify(!GlobalFlags.nowPlayingOpen)
            // Not at once: 200 ms later, behind the closing panel.
            compare(AppRouter.location, "/")
            tryCompare(AppRouter, "location", "/song_info?id=s3", 2000)
        }

        function test_theShellBarShowsTheTitleWhileHovered() {
            const area = findChild(shellBar, "playerBarTitleArea")
            const carousel = findChild(shellBar, "idleTitleCarousel")
            const title = findChild(shellBar, "playerBarTitle")
            verify(carousel.visible && !title.visible)
            mouseMove(area, 20, area.height / 2)
            tryVerify(() => title.visible && !carousel.visible)
            mouseClick(title)
            verify(GlobalFlags.nowPlayingOpen)
            mouseMove(scene, 500, 10)
            tryVerify(() => carousel.visible)
        }

        function test_theCoverTogglesThePanel() {
            const cover = findChild(shellBar, "playerBarCover")
            mouseMove(cover, 22, 22)
            const toggle = findChild(cover, "coverToggle")
            tryVerify(() => toggle.visible)
            mouseClick(toggle)
            verify(GlobalFlags.nowPlayingOpen)
            tryVerify(() => panel.visible)
            mouseClick(toggle)
            verify(!GlobalFlags.nowPlayingOpen)
            tryVerify(() => !panel.visible)
        }

        function test_theCarouselJumpsToTheCurrentSongWithoutSkipping() {
            mouseMove(scene, 500, 10)
            const carousel = findChild(shellBar, "idleTitleCarousel")
            tryCompare(carousel, "currentPage", 3)
            wait(50)
            compare(carousel.model.shownPosition, 3)
            compare(TestQueue.currentIndex(), 3)
        }

        function test_closingThePanelShowsTheDiscAgain() {
            GlobalFlags.nowPlayingOpen = true
            tryCompare(panel, "shown", 1)
            mouseClick(findChild(panel, "suggestionsButton"))
            compare(panel.model.shownPane, 1)
            verify(findChild(panel, "suggestionPane").visible)
            mouseClick(findChild(panel, "panelCloseButton"))
            verify(!GlobalFlags.nowPlayingOpen)
            tryCompare(panel, "shown", 0)
            compare(panel.model.shownPane, 0)
            GlobalFlags.nowPlayingOpen = true
            tryCompare(panel, "shown", 1)
            verify(findChild(panel, "albumDisc").visible)
            GlobalFlags.nowPlayingOpen = false
        }
    }
}
