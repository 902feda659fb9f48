import QtQuick
import QtTest
import Velloria
import VelloriaTest

// The lyrics info page and the custom-API settings page over a small library
// and a loopback translator, driven by taps.
Item {
    id: scene
    width: 900
    height: 700

    Loader {
        id: pageLoader
        anchors.fill: parent
    }

    Component {
        id: lyricsPage
        LyricsInfoPage {
            routeArgs: ({ id: "s1" })
            routePath: "lyrics_info"
        }
    }

    Component {
        id: apiPage
        CustomApiSettingsPage {
            routePath: "settings/custom_api"
        }
    }

    ModalOverlayLayer {
        id: overlayLayer
        anchors.fill: parent
        backdrop: pageLoader
    }

    TestCase {
        id: test
        name: "LyricsInfo"
        when: windowShown

        function cleanup() {
            if (ModalOverlayNotifier.visible)
                ModalOverlayNotifier.close()
            tryCompare(ModalOverlayNotifier, "visible", false)
            pageLoader.sourceComponent = undefined
            Probe.resetSettings()
        }

        function child(name, root) {
            const found = findChild(root || pageLoader.item, name)
            verify(found !== null, name)
            return found
        }

        function openLyricsPage() {
            pageLoader.sourceComponent = lyricsPage
            tryCompare(pageLoader.item.model, "loaded", true)
            return pageLoader.item
        }

        // Opens the menu and taps the row with the given title.
        function choose(title) {
            // The barrier of a closing panel still takes the taps.
            tryCompare(ModalOverlayNotifier, "visible", false)
            mouseClick(child("lyricsMenuButton"))
            tryCompare(ModalOverlayNotifier, "showing", true)
            const list = child("actionSheetList", overlayLayer)
            tryVerify(() => list.count === 4)
            let row = null
            for (let i = 0; i < list.count; ++i) {
                const item = list.itemAtIndex(i)
                if (item && item.modelData.title === title)
                    row = item
            }
            verify(row !== null, "menu row " + title)
            mouseClick(row)
        }

        function typeText(text) {
            for (const c of text)
                keyClick(c)
        }

        function test_showsTheShiftedLyricAndSeparatesIt() {
            const page = openLyricsPage()
            const text = child("lyricsInfoText")
            compare(text.text, "[00:00.500]Hello【你好】\n[00:01.500]World【世界】\n[00:02.500]Again")
            compare(text.readOnly, true)
            compare(text.selectByMouse, true)
            choose("Separate Translation")
            tryCompare(page.model, "separate", true)
            compare(text.text, "[00:00.500]Hello\n[00:00.500]你好\n[00:01.500]World\n[00:01.500]世界\n[00:02.500]Again")
            choose("Cancel Apply Lyrics Offset")
            tryCompare(page.model, "applyOffset", false)
            verify(text.text.startsWith("[00:01.000]Hello\n[00:01.000]你好"), text.text)

            tryCompare(ModalOverlayNotifier, "visible", false)
            mouseClick(child("copyLyricsButton"))
            compare(Probe.clipboardText(), text.text)
            tryVerify(() => Toasts.count > 0)
        }

        // One run of requests per page; the line whose reply is broken
        // stays without a line under it.
        function test_translatesOnceAndSaves() {
            Probe.useLoopbackTranslator()
            const page = openLyricsPage()
            const before = Probe.translationRequests()
            choose("Translate Lyrics")
            tryCompare(page.model, "showTranslation", true)
            tryCompare(ModalOverlayNotifier, "visible", false)
            const text = child("lyricsInfoText")
            compare(text.text, "[00:00.500]Hello【你好】\n[00:00.500]译：Hello【你好】\n"
                    + "[00:01.500]World【世界】\n[00:01.500]译：World【世界】\n[00:02.500]Again")
            compare(Probe.translationRequests() - before, 3)

            choose("Cancel Translate Lyrics")
            tryCompare(page.model, "showTranslation", false)
            choose("Translate Lyrics")
            tryCompare(page.model, "showTranslation", true)
            compare(Probe.translationRequests() - before, 3)

            const shown = text.text
            choose("Save Changes")
            tryVerify(() => Probe.storedLyric() === shown)
            compare(Probe.storedOffset(), undefined)
        }

        function test_customApiFieldsWaitForSave() {
            pageLoader.sourceComponent = apiPage
            const page = pageLoader.item
            const save = child("saveButton")
            verify(!save.visible)
            const lyricRow = findChild(page, "settingsFieldRow")
            verify(lyricRow !== null)

            // The translation type shows its rows at once.
            verify(!child("googleUrlRow").visible)
            verify(!child("appIdRow").visible)
            mouseClick(child("translationTypeRow"))
            const menu = child("settingsChoiceMenu", child("translationTypeRow"))
            tryCompare(menu, "opened", true)
            const google = menu.itemAt(1)
            verify(google.text.endsWith("Google Translate"))
            verify(!menu.itemAt(0).enabled)
            mouseClick(google)
            tryCompare(page.apiModel, "translationType", 1)
            compare(Probe.customApi().translationType, 1)
            verify(child("googleUrlRow").visible)
            verify(!child("baiduUrlRow").visible)

            // Typing is an edit until Save; an emptied address is the
            // service's own again.
            const googleField = child("settingsField", child("googleUrlRow"))
            const defaultGoogle = googleField.text
            googleField.forceActiveFocus()
            googleField.selectAll()
            keyClick(Qt.Key_Delete)
            typeText("http://127.0.0.1:9/tr")
            tryCompare(save, "visible", true)
            compare(Probe.customApi().translationGoogleUrl, defaultGoogle)
            mouseClick(save)
            tryCompare(save, "visible", false)
            compare(Probe.customApi().translationGoogleUrl, "http://127.0.0.1:9/tr")
            compare(Probe.customApi().lyricUrl, "")
            tryVerify(() => Toasts.count > 0)

            googleField.forceActiveFocus()
            googleField.selectAll()
            keyClick(Qt.Key_Delete)
            tryCompare(save, "visible", true)
            mouseClick(save)
            compare(Probe.customApi().translationGoogleUrl, defaultGoogle)
            compare(googleField.text, defaultGoogle)

            page.apiModel.translationType = 2
            verify(child("baiduUrlRow").visible)
            verify(child("appIdRow").visible)
            verify(!child("googleUrlRow").visible)
            compare(child("settingsField", child("appKeyRow")).echoMode, TextInput.Password)
        }
    }
}
