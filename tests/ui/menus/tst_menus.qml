import QtQuick
import QtQuick.Controls
import QtTest
import Velloria
import VelloriaTest

// The menu bar's keys and marks, the window's own keys bubbling up to the
// key scope, and the lyric search dialog's guard, with real key events.
Item {
    id: scene
    width: 900
    height: 700

    MenuBarShell {
        id: bar
        width: parent.width
    }

    KeyboardShortcutScope {
        id: scope
        y: bar.height
        width: parent.width
        height: 200
        focus: true

        TextField {
            id: field
            objectName: "field"
            width: 200
        }
        Button {
            id: button
            x: 220
            text: "button"
        }
    }

    Component {
        id: dialogComponent
        LyricSearchDialog {}
    }

    TestCase {
        name: "Menus"
        when: windowShown

        function init() {
            TestEngine.clearCalls()
            GlobalFlags.nowPlayingOpen = false
            AppRouter.go("/")
        }

        function test_spaceTypesInAFieldAndTogglesElsewhere() {
            field.forceActiveFocus()
            keyClick(Qt.Key_Space)
            keyClick(Qt.Key_Space)
            compare(field.text, "  ")
            verify(TestEngine.calls().indexOf("toggle") < 0, TestEngine.calls())
            // Ctrl+arrows move by words in the field and do not skip songs.
            const index = TestEngine.currentIndex()
            keyClick(Qt.Key_Left, Qt.ControlModifier)
            compare(TestEngine.currentIndex(), index)

            button.forceActiveFocus()
            keyClick(Qt.Key_Space)
            compare(TestEngine.calls().filter(c => c === "toggle").length, 1)
            field.text = ""
        }

        function test_ctrlRightSkipsToTheNextSong() {
            button.forceActiveFocus()
            const index = TestEngine.currentIndex()
            keyClick(Qt.Key_Right, Qt.ControlModifier)
            tryVerify(() => TestEngine.currentIndex() === index + 1)
            keyClick(Qt.Key_Left, Qt.ControlModifier)
            tryVerify(() => TestEngine.currentIndex() === index)
        }

        function test_playModeMarks() {
            // Through the bar: Play Control, then its Play Mode submenu.
            const playControl = findChild(bar, "playControlMenu")
            mouseClick(bar.itemAt(1))
            tryVerify(() => playControl.opened)
            const menu = findChild(bar, "playModeMenu")
            mouseClick(playControl.itemAt(6))
            tryVerify(() => menu.opened)
            const shuffle = findChild(menu, "playModeItem1")
            verify(findChild(menu, "playModeItem0").text.startsWith("✓ "))
            verify(shuffle.text.startsWith("\u3000 "))
            mouseClick(shuffle)
            compare(TestEngine.playMode(), 1)
            compare(shuffle.text, "✓ Shuffle Play")
            verify(findChild(menu, "playModeItem0").text.startsWith("\u3000 "))
            // The bar follows a change made elsewhere too.
            bar.state.choosePlayMode(0)
            compare(TestEngine.playMode(), 0)
            verify(findChild(menu, "playModeItem0").text.startsWith("✓ "))
            playControl.close()
        }

        function test_theMenusShowTheirKeys() {
            const playControl = findChild(bar, "playControlMenu")
            compare(findChild(playControl, "playPauseItem").keys, "Space")
            compare(findChild(playControl, "likeSongItem").keys, "Ctrl+L")
            const windowMenu = findChild(bar, "windowMenu")
            compare(findChild(windowMenu, "nowPlayingItem").keys, "Alt+Space, Ctrl+Shift+P")
        }

        function test_windowKeysBubbleUpToTheScope() {
            button.forceActiveFocus()
            AppRouter.push("/settings/about")
            compare(AppRouter.depth, 2)
            keyClick(Qt.Key_Left, Qt.AltModifier)
            compare(AppRouter.depth, 1)
            keyClick(Qt.Key_Left, Qt.AltModifier)
            compare(AppRouter.depth, 1)

            keyClick(Qt.Key_Space, Qt.AltModifier)
            verify(GlobalFlags.nowPlayingOpen)
            GlobalFlags.nowPlayingOpen = false
            field.forceActiveFocus()
            keyClick(Qt.Key_P, Qt.ControlModifier | Qt.ShiftModifier)
            verify(GlobalFlags.nowPlayingOpen)

            keyClick(Qt.Key_F, Qt.ControlModifier)
            compare(AppRouter.location, "/search")
            // Elsewhere the Find key stays on its page.
            keyClick(Qt.Key_F, Qt.ControlModifier)
            compare(AppRouter.location, "/search")
        }

        function test_aSecondSearchWhileOneRunsDoesNothing() {
            TestEngine.holdServerLyrics()
            // The overlay's window, as the main window gives it.
            ModalOverlayNotifier.windowSize = Qt.size(scene.width, scene.height)
            const dialog = createTemporaryObject(dialogComponent, scene)
            verify(dialog)
            const spinner = findChild(dialog, "lyricSearchSpinner")
            tryVerify(() => dialog.dialogState.loading)
            verify(spinner.visible)
            tryVerify(() => TestEngine.serverLyricRequests() === 1)
            const search = findChild(dialog, "lyricSearchButton")
            mouseClick(search)
            mouseClick(search)
            TestEngine.releaseServerLyrics()
            tryVerify(() => !dialog.dialogState.loading)
            compare(TestEngine.serverLyricRequests(), 1)
            compare(findChild(dialog, "lyricSearchPager").count, 1)
            verify(!spinner.visible)
            // Typing a space into the dialog's field does not toggle playback.
            const title = findChild(dialog, "lyricSearchTitle")
            title.forceActiveFocus()
            keyClick(Qt.Key_Space)
            compare(dialog.dialogState.titleText, "Harbour Lights (live) ")
            verify(TestEngine.calls().indexOf("toggle") < 0)
        }
    }
}
