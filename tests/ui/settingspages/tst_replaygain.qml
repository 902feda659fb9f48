import QtQuick
import QtTest
import Velloria
import VelloriaTest

// The replay-gain page driven by taps, drags and keys: what it saves and
// when the volume is told to follow.
Item {
    id: scene
    width: 900
    height: 900

    Loader {
        id: pageLoader
        anchors.fill: parent
    }

    Component {
        id: gainPage
        ReplayGainSettingsPage { routePath: "settings/replay_gain" }
    }

    TestCase {
        name: "ReplayGain"
        when: windowShown

        function init() {
            Probe.reset()
        }
        function cleanup() {
            pageLoader.sourceComponent = undefined
        }

        function child(name) {
            const found = findChild(pageLoader.item, name)
            verify(found !== null, name)
            return found
        }
        function openPage() {
            pageLoader.sourceComponent = gainPage
            verify(pageLoader.item !== null)
            waitForRendering(pageLoader.item)
        }
        function switchOn(row) {
            return findChild(row, "settingsSwitch").checked
        }
        // The bus delivers on the loop: wait for the count, then it stays.
        function events(count) {
            tryVerify(() => Probe.volumeEvents() >= count)
            compare(Probe.volumeEvents(), count)
        }
        function enable() {
            mouseClick(child("enableReplayGainRow"))
            events(1)
            waitForRendering(pageLoader.item)
        }

        function test_switchesSaveAndPostOnceEach() {
            openPage()
            verify(!child("preferSection").visible)
            verify(!child("preampSection").visible)
            enable()
            compare(Probe.stored("replay_gain_settings").enable, true)
            verify(child("preferSection").visible)
            verify(child("preampSection").visible)

            const album = child("preferAlbumGainRow")
            const track = child("preferTrackGainRow")
            verify(switchOn(album) && !switchOn(track))
            mouseClick(track)
            events(2)
            compare(Probe.stored("replay_gain_settings").preferAlbumGain, false)
            verify(!switchOn(album) && switchOn(track))
            mouseClick(album)
            events(3)
            verify(switchOn(album) && !switchOn(track))

            // Off hides the sections and keeps what they hold.
            mouseClick(child("enableReplayGainRow"))
            events(4)
            verify(!child("preferSection").visible)
            compare(Probe.stored("replay_gain_settings").preferAlbumGain, true)
        }

        function test_dragSavesAndPostsAtTheEndOnly() {
            openPage()
            enable()
            const row = child("preampRow")
            const slider = findChild(row, "settingsSlider")
            const value = findChild(row, "settingsSliderValue")
            compare(value.text, "0.0 dB")
            const y = slider.height / 2
            mousePress(slider, slider.width / 2, y)
            mouseMove(slider, slider.width * 0.7, y)
            mouseMove(slider, slider.width - 1, y)
            // Shown while dragging, neither saved nor announced.
            compare(value.text, "15.0 dB")
            events(1)
            compare(Probe.stored("replay_gain_settings").preAmplification, 0)
            mouseRelease(slider, slider.width - 1, y)
            events(2)
            compare(Probe.stored("replay_gain_settings").preAmplification, 15)

            // Reset posts even when the value is 0.0 already.
            const reset = findChild(child("preampSection"), "settingsSectionAction")
            mouseClick(reset)
            events(3)
            compare(value.text, "0.0 dB")
            compare(Probe.stored("replay_gain_settings").preAmplification, 0)
            mouseClick(reset)
            events(4)
        }

        function test_keyStepSavesAndPostsOnce() {
            openPage()
            enable()
            const row = child("preampRow")
            const slider = findChild(row, "settingsSlider")
            slider.forceActiveFocus()
            keyClick(Qt.Key_Left)
            events(2)
            compare(findChild(row, "settingsSliderValue").text, "-0.1 dB")
            compare(Probe.stored("replay_gain_settings").preAmplification, -0.1)
        }

        function test_storedValueOutsideTheRangeShowsClamped() {
            Probe.setPreAmplification(22.5)
            openPage()
            enable()
            const row = child("preampRow")
            compare(findChild(row, "settingsSliderValue").text, "15.0 dB")
            compare(findChild(row, "settingsSlider").position, 1)
            // Saved by the switch above as it was: only a move stores it clamped.
            compare(Probe.heldPreAmplification(), 22.5)
            events(1)
        }
    }
}
