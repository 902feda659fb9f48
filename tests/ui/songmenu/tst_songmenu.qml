import QtQuick
import QtTest
import Velloria
import VelloriaTest

// The song menu opened as a song row opens it, in the window's overlay:
// its tiles per server, a tap on "Remove" that answers the opener, the
// timer tile leading to the chooser and to the offer to cancel; the
// chooser's columns; the volume bar's pointer states.
Item {
    id: scene
    width: 800
    height: 600

    ModalOverlayLayer {
        id: overlay
        anchors.fill: parent
    }

    Component {
        id: chooserComponent
        SleepTimerChooser {}
    }

    Component {
        id: volumeComponent
        VolumeControl {
            property var chosenValues: []
            property var activeValues: []
            onChosen: v => chosenValues.push(v)
            onActive: on => activeValues.push(on)
        }
    }

    TestCase {
        name: "SongMenu"
        when: windowShown

        function initTestCase() {
            TestMenu.addSong("plain", false, 7)
            TestMenu.addSong("kept", true, 0)
        }

        function cleanup() {
            if (ModalOverlayNotifier.visible)
                ModalOverlayNotifier.close()
            tryVerify(() => !ModalOverlayNotifier.visible)
            TestMenu.cancelSleep()
        }

        function shownPanel(name) {
            tryVerify(() => overlay.panel !== null && overlay.panel.objectName === name
                            && ModalOverlayNotifier.showing, 3000, name)
            // Taps land where the panel rests, once it has slid in.
            tryCompare(overlay, "t", 1)
            return overlay.panel
        }

        function tap(panel, tileKey) {
            const tile = findChild(panel, "songMenuTile_" + tileKey)
            verify(tile !== null, tileKey)
            const button = findChild(tile, "tileButton")
            mouseClick(button)
        }

        function keys(panel, gridName) {
            const grid = findChild(panel, gridName)
            const found = []
            for (const key of ["playNext", "add", "remove", "download", "delete", "timer",
                               "speed", "artist", "album", "info"])
                if (findChild(grid, "songMenuTile_" + key) !== null)
                    found.push(key)
            return found
        }

        function test_aJellyfinMenuAndItsRemoveTile() {
            TestMenu.useServer("jellyfin")
            let result = "pending"
            SongMenus.openSongActionMenu("plain", true).then(r => { result = r })
            const menu = shownPanel("songActionMenu")
            compare(findChild(menu, "songMenuTitle").text, "Song plain")
            // No rating bar on Jellyfin: the artist and album line instead.
            verify(!findChild(menu, "songMenuRating").visible)
            verify(findChild(menu, "songMenuInfoLine").visible)
            compare(keys(menu, "songMenuActions"),
                    ["playNext", "add", "remove", "download", "delete", "timer", "speed"])
            compare(keys(menu, "songMenuNavigation"), ["artist", "album", "info"])
            tap(menu, "remove")
            tryCompare(ModalOverlayNotifier, "showing", false)
            tryVerify(() => result !== "pending")
            compare(result, "removeFromSongList")
        }

        function test_aPlexMenuShowsHalfStarsAndNoRemove() {
            TestMenu.useServer("plex")
            let result = "pending"
            SongMenus.openSongActionMenu("kept", false).then(r => { result = r })
            const menu = shownPanel("songActionMenu")
            verify(findChild(menu, "songMenuRating").visible)
            compare(menu.menu.ratingStars, 0)
            compare(keys(menu, "songMenuActions"), ["playNext", "add", "delete", "timer", "speed"])
            // A barrier tap dismisses the menu: the opener gets no "Remove".
            mouseClick(overlay, 5, 5)
            tryVerify(() => result !== "pending")
            verify(result !== "removeFromSongList")
        }

        function test_theTimerTileLeadsToTheChooserAndToTheCancelOffer() {
            TestMenu.useServer("navidrome")
            SongMenus.openSongActionMenu("plain", false)
            tap(shownPanel("songActionMenu"), "timer")
            const chooser = shownPanel("sleepTimerChooser")
            mouseClick(findChild(chooser, "sleepDuration_60"))
            tryVerify(() => TestMenu.sleepRunning())
            tryCompare(ModalOverlayNotifier, "visible", false)
            // Whole minutes left, a moment after the start.
            verify(["00:59", "01:00"].indexOf(SleepTimerState.clock) >= 0, SleepTimerState.clock)
            verify(["Remaining 59 minutes", "Remaining 60 minutes"]
                   .indexOf(SleepTimerState.remainingText) >= 0, SleepTimerState.remainingText)

            // While it runs the tile reads the clock and offers to cancel.
            SongMenus.openSongActionMenu("plain", false)
            let menu = shownPanel("songActionMenu")
            tryVerify(() => findChild(findChild(menu, "songMenuTile_timer"), "tileButton")
                                .Accessible.name.indexOf(":") === 2)
            tap(menu, "timer")
            let offer = shownPanel("sleepTimerCancelDialog")
            mouseClick(findChild(offer, "cancelButton"))
            tryCompare(ModalOverlayNotifier, "visible", false)
            verify(TestMenu.sleepRunning())

            SongMenus.openSleepTimerDialog()
            offer = shownPanel("sleepTimerCancelDialog")
            mouseClick(findChild(offer, "confirmButton"))
            tryVerify(() => !TestMenu.sleepRunning())
        }

        function test_theChooserHasOneColumnPer130Px_data() {
            return [{tag: "389 px", width: 389, columns: 2},
                    {tag: "390 px", width: 390, columns: 3},
                    {tag: "800 px", width: 800, columns: 6}]
        }
        function test_theChooserHasOneColumnPer130Px(data) {
            const chooser = createTemporaryObject(chooserComponent, scene)
            verify(chooser !== null)
            chooser.width = data.width
            compare(chooser.columns, data.columns)
            compare(findChild(chooser, "sleepTimerGrid").columns, data.columns)
        }

        function test_theStopWhenSongEndsRowFlipsTheSetting() {
            const chooser = createTemporaryObject(chooserComponent, scene, {width: 400})
            const before = SleepTimerState.stopWhenSongFinished
            mouseClick(findChild(chooser, "stopWhenSongEndsRow"))
            compare(SleepTimerState.stopWhenSongFinished, !before)
            mouseClick(findChild(chooser, "stopWhenSongEndsRow"))
            compare(SleepTimerState.stopWhenSongFinished, before)
        }

        function test_theVolumeBarsPointerStates() {
            const control = createTemporaryObject(volumeComponent, scene,
                                                  {x: 100, y: 100, value: 0.5, hideDelay: 100})
            const state = control.model
            compare(state.fill, 72)
            compare(state.percentText, "50%")
            compare(state.icon, "loud")
            verify(!state.open)

            mouseClick(findChild(control, "volumeIcon"))
            verify(state.open)
            const bar = findChild(control, "volumePointer")
            tryCompare(findChild(control, "volumeBar"), "width", 144)

            // Hovering previews without changing the volume.
            mouseMove(bar, 100, 20)
            tryCompare(state, "percentText", "70%")
            compare(state.fill, 72)
            compare(control.chosenValues.length, 0)

            // Leaving starts the fold; coming back in time keeps it open.
            mouseMove(scene, 600, 500)
            tryCompare(state, "hideTimerActive", true)
            compare(state.preview, 0)
            mouseMove(bar, 50, 20)
            compare(state.hideTimerActive, false)

            // A drag: the fill follows, the value is told only at the release.
            mousePress(bar, 36, 20)
            compare(state.fill, 36)
            compare(state.preview, 0)
            mouseMove(bar, 108, 20)
            compare(state.fill, 108)
            compare(control.activeValues[control.activeValues.length - 1], true)
            compare(control.chosenValues.length, 0)
            mouseRelease(bar, 108, 20)
            compare(control.chosenValues, [0.75])
            compare(control.activeValues[control.activeValues.length - 1], false)

            // Away for longer than the delay, it folds.
            mouseMove(scene, 600, 500)
            tryCompare(state, "open", false)
            tryCompare(findChild(control, "volumeBar"), "visible", false)
        }
    }
}
