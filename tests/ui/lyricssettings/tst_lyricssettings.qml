import QtQuick
import QtTest
import Velloria
import VelloriaTest

// The lyric settings page driven by taps, drags and keys, over a recording
// status-bar item and overlay window: what they are sent and when the player
// settings are saved.
Item {
    id: scene
    width: 900
    height: 1000

    Loader {
        id: pageLoader
        anchors.fill: parent
    }

    Component {
        id: lyricsPage
        LyricsSettingsPage { routePath: "settings/lyrics" }
    }

    TestCase {
        name: "LyricsSettings"
        when: windowShown

        function init() {
            Probe.reset()
        }
        function cleanup() {
            pageLoader.sourceComponent = undefined
        }

        function child(name, parentItem) {
            const found = findChild(parentItem || pageLoader.item, name)
            verify(found !== null, name)
            return found
        }
        function openPage() {
            pageLoader.sourceComponent = lyricsPage
            verify(pageLoader.item !== null)
            waitForRendering(pageLoader.item)
        }
        function slider(rowName) {
            return child("settingsSlider", child(rowName))
        }

        function test_statusBarSwitchSendsTheButtonsOfNothingPlaying() {
            openPage()
            const width = slider("statusBarWidthRow")
            verify(!width.enabled, "the width waits for the status-bar lyric")
            mouseClick(child("statusBarLyricRow"))
            compare(Probe.stored().enableStatusBarLyric, true)
            compare(Probe.statusCalls(), ["showStatusItems previous,play,next,love|300"])
            verify(width.enabled)
            mouseClick(child("statusBarLyricRow"))
            compare(Probe.stored().enableStatusBarLyric, false)
            compare(Probe.statusCalls()[1], "hideStatusItems")
            verify(!width.enabled)
        }

        function test_widthDragShowsEachStepAndSavesOnRelease() {
            Probe.setPlayer({ enableStatusBarLyric: true })
            openPage()
            const width = slider("statusBarWidthRow")
            const y = width.height / 2
            mousePress(width, width.width - 1, y)
            mouseMove(width, width.width / 2, y)
            mouseMove(width, 1, y)
            const calls = Probe.statusCalls()
            verify(calls.length >= 2, calls)
            for (const call of calls)
                verify(call.startsWith("showStatusItems null|"), call)
            compare(calls[calls.length - 1], "showStatusItems null|150")
            compare(findChild(child("statusBarWidthRow"), "settingsSliderValue").text, "150 pt")
            compare(Probe.stored().macStatusBarWidth, undefined)
            mouseRelease(width, 1, y)
            compare(Probe.stored().macStatusBarWidth, 150)

            // A step by key has no release: it saves at once.
            width.forceActiveFocus()
            keyClick(Qt.Key_Right)
            compare(Probe.stored().macStatusBarWidth, 151)
        }

        function test_lyricsNotifyIsSavedAtOnce() {
            openPage()
            mouseClick(child("lockLyricRow"))
            compare(Probe.stored().enableLockLyric, true)
            compare(Probe.statusCalls(), [])
        }

        function test_withoutDesktopLyricsNoOverlayOpens() {
            openPage()
            verify(!child("desktopLyricSection").visible)
            compare(Probe.overlayCalls(), [])
            verify(Probe.inLyricSettingsPage())
            pageLoader.sourceComponent = undefined
            tryVerify(() => !Probe.inLyricSettingsPage())
            compare(Probe.overlayCalls(), [])
        }

        function test_enteringOpensTheOverlayForThePageAndLeavingClosesIt() {
            Probe.setPlayer({ enableDesktopLyric: true })
            openPage()
            verify(child("desktopLyricSection").visible)
            tryVerify(() => Probe.overlayOpen())
            const first = Probe.overlayMessages()[0]
            compare(first.inSettingPage, true)
            pageLoader.sourceComponent = undefined
            tryVerify(() => !Probe.overlayOpen())
            compare(Probe.overlayCalls()[Probe.overlayCalls().length - 1], "close")
            verify(!Probe.inLyricSettingsPage())
        }

        function test_quickMovesFollowLiveAndSaveOnceAfterThePageClosed() {
            Probe.setPlayer({ enableDesktopLyric: true })
            openPage()
            tryVerify(() => Probe.overlayOpen())
            const before = Probe.overlayMessages().length
            const opacity = slider("opacityRow")
            opacity.forceActiveFocus()
            keyClick(Qt.Key_Left)
            keyClick(Qt.Key_Left)
            keyClick(Qt.Key_Left)
            const sent = Probe.overlayMessages().slice(before)
            compare(sent.length, 3)
            for (const message of sent) {
                verify(message.useLastLyric)
                verify(message.inSettingPage)
            }
            const last = sent[2].settings.desktopLyricOpacity
            verify(last < 1 && last < sent[0].settings.desktopLyricOpacity)
            verify(Probe.savePending())
            compare(Probe.stored().desktopLyricOpacity, undefined)

            // The pending save outlives the page and runs at its second.
            pageLoader.sourceComponent = undefined
            verify(Probe.savePending())
            tryVerify(() => !Probe.savePending(), 3000)
            compare(Probe.stored().desktopLyricOpacity, last)
        }

        function test_heightRangeTakesTheWindowOrTheStoredOffset() {
            Probe.setPlayer({ enableDesktopLyric: true })
            openPage()
            const height = slider("offsetRow")
            compare(height.to, pageLoader.item.Window.height - 100)
            pageLoader.sourceComponent = undefined
            Probe.setPlayer({ enableDesktopLyric: true, desktopLyricOffset: 5000 })
            openPage()
            compare(slider("offsetRow").to, 5000)
            compare(slider("offsetRow").value, 5000)
        }

        function test_displayTypeColourAndResetSaveAndSend() {
            Probe.setPlayer({ enableDesktopLyric: true })
            openPage()
            tryVerify(() => Probe.overlayOpen())
            const row = child("displayTypeRow")
            mouseClick(row)
            const menu = child("settingsChoiceMenu", row)
            tryCompare(menu, "opened", true)
            verify(!menu.itemAt(0).enabled)
            mouseClick(menu.itemAt(2))
            compare(Probe.stored().desktopLyricDisplayType, 2)
            compare(row.value, "Single Line with Translation")
            let messages = Probe.overlayMessages()
            compare(messages[messages.length - 1].settings.desktopLyricDisplayType, 2)

            const picker = child("colorSwatchPicker")
            picker.colorChanged("#ffed4a57")
            compare(Probe.stored().desktopLyricTextColor, 0xFFED4A57)
            verify(Qt.colorEqual(picker.selected, "#ED4A57"))

            const reset = findChild(child("desktopLyricSection"), "settingsSectionAction")
            mouseClick(reset)
            const stored = Probe.stored()
            compare(stored.desktopLyricDisplayType, 0)
            compare(stored.desktopLyricTextColor, 0xFFFFFFFF)
            compare(stored.desktopLyricOffset, 20)
            compare(stored.desktopLyricOpacity, 1)
            compare(stored.desktopLyricTextSize, 14)
            compare(stored.enableDesktopLyric, true)
            messages = Probe.overlayMessages()
            compare(messages[messages.length - 1].settings.desktopLyricTextColor, 0xFFFFFFFF)
        }
    }
}
