import QtQuick
import QtTest
import Velloria
import VelloriaTest

// The online-quality and automatic-download pages driven by taps: the mark
// follows the stored choice, and a switch stores its key.
Item {
    id: scene
    width: 900
    height: 900

    Loader {
        id: pageLoader
        anchors.fill: parent
    }

    Component {
        id: qualityPage
        AudioQualitySettingsPage { routePath: "settings/audio_quality" }
    }
    Component {
        id: autoDownloadPage
        AutoDownloadSettingsPage { routePath: "settings/transform/auto_download" }
    }

    TestCase {
        name: "TransformPages"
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
        function marked(row) {
            return findChild(row, "settingsCheckMark").opacity === 1
        }

        function test_qualityRowsMarkTheStoredChoice() {
            pageLoader.sourceComponent = qualityPage
            waitForRendering(pageLoader.item)
            // No server counts as Subsonic: no wait switch, AAC offered.
            verify(!child("waitForTranscodeSection").visible)
            verify(child("formatAacRow").visible)
            const origin = child("wifiQuality0")
            const low = child("wifiQuality3")
            verify(marked(origin) && !marked(low))
            mouseClick(low)
            tryVerify(() => marked(child("wifiQuality3")))
            verify(!marked(child("wifiQuality0")))
            compare(Probe.stored("transform_settings").wifiOnlineAudioQuality, 3)
            mouseClick(child("formatAacRow"))
            verify(marked(child("formatAacRow")) && !marked(child("formatMp3Row")))
            compare(Probe.stored("transform_settings").transcodeFormats, 2)
        }

        function test_aSwitchStoresItsKey() {
            pageLoader.sourceComponent = autoDownloadPage
            waitForRendering(pageLoader.item)
            const row = child("autoDownloadEntry_starred_music")
            verify(!findChild(row, "settingsSwitch").checked)
            mouseClick(row)
            compare(Probe.storedAutoDownloadKeys(), ["starred_music"])
            tryVerify(() => findChild(child("autoDownloadEntry_starred_music"), "settingsSwitch").checked)
            mouseClick(child("autoDownloadEntry_starred_music"))
            compare(Probe.storedAutoDownloadKeys(), [])
        }
    }
}
