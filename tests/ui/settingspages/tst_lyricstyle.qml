import QtQuick
import QtTest
import Velloria
import VelloriaTest

// The lyric style page driven by taps: what it saves, when it posts the
// settings event, and the preview's bound, in both orientations.
Item {
    id: scene
    width: 900
    height: 1400

    Loader {
        id: pageLoader
        anchors.fill: parent
    }

    Component {
        id: stylePage
        LyricStyleSettingsPage { routePath: "settings/theme/lyric" }
    }

    ModalOverlayLayer {
        anchors.fill: parent
        z: 10
    }

    TestCase {
        name: "LyricStyle"
        when: windowShown

        function init() {
            Probe.reset()
        }
        function cleanup() {
            ModalOverlayNotifier.close()
            pageLoader.sourceComponent = undefined
        }

        function child(name, parentItem) {
            const found = findChild(parentItem || pageLoader.item, name)
            verify(found !== null, name)
            return found
        }
        function openPage() {
            pageLoader.sourceComponent = stylePage
            verify(pageLoader.item !== null)
            waitForRendering(pageLoader.item)
        }
        function events(count) {
            tryVerify(() => Probe.settingsEvents() >= count)
            compare(Probe.settingsEvents(), count)
        }
        function stored() {
            return Probe.stored("theme_settings")
        }
        function openColorSheet() {
            mouseClick(child("lyricColorRow"))
            let sheet = null
            tryVerify(() => (sheet = findChild(scene, "lyricColorSheet")) !== null)
            waitForRendering(sheet)
            return sheet
        }

        function test_aSizeOffTheListShowsDefaultWithNothingChecked() {
            Probe.setLyricTextSize(18)
            openPage()
            const row = child("textSizeRow")
            compare(row.value, "Default")
            mouseClick(row)
            const menu = child("settingsChoiceMenu", row)
            tryCompare(menu, "opened", true)
            compare(menu.count, 5)
            for (let i = 0; i < menu.count; ++i) {
                verify(menu.itemAt(i).enabled, "entry " + i)
                verify(!menu.itemAt(i).text.startsWith("\u2713"), "entry " + i)
            }
            mouseClick(menu.itemAt(3))
            compare(stored().playingLyricTextSize, 24)
            compare(row.value, "Large")
            events(1)
            compare(pageLoader.item.styleModel.style.otherSize, 24)
            compare(pageLoader.item.styleModel.style.currentSize, 26)
        }

        function test_theCheckedColourChosenAgainPostsAgain() {
            openPage()
            let sheet = openColorSheet()
            // A fresh start shows white.
            compare(child("lyricColorCheck", findChild(sheet, "lyricColorRow1")).opacity, 1)
            mouseClick(findChild(sheet, "lyricColorRow2"))
            tryVerify(() => findChild(scene, "lyricColorSheet") === null)
            compare(stored().playingLyricColor, 0xFFF44336)
            verify(Qt.colorEqual(child("lyricColorSwatch").color, "#F44336"))
            events(1)

            sheet = openColorSheet()
            mouseClick(findChild(sheet, "lyricColorRow2"))
            tryVerify(() => findChild(scene, "lyricColorSheet") === null)
            events(2)

            // "Primary Color" stores null and shows the theme's colour.
            sheet = openColorSheet()
            mouseClick(findChild(sheet, "lyricColorRow0"))
            tryVerify(() => findChild(scene, "lyricColorSheet") === null)
            compare(stored().playingLyricColor, null)
            verify(Qt.colorEqual(child("lyricColorSwatch").color, Theme.colors.primary))
            events(3)
        }

        function test_ignoreEmptyLineToastsAndPostsNothing() {
            openPage()
            const row = child("ignoreEmptyLineRow")
            verify(child("settingsSwitch", row).checked)
            mouseClick(row)
            compare(stored().ignoreEmptyLine, false)
            tryVerify(() => Probe.lastToast() === "Operation successful")
            // A later event shows that none came before it.
            mouseClick(child("textSizeRow"))
            const menu = child("settingsChoiceMenu", child("textSizeRow"))
            tryCompare(menu, "opened", true)
            mouseClick(menu.itemAt(1))
            events(1)
        }

        function test_thePreviewIsNeverHigherThan300() {
            openPage()
            const preview = child("lyricStylePreview")
            verify(preview.height > 0)
            verify(preview.height <= 300, preview.height)
            compare(pageLoader.item.styleModel.previewHeight(2000, 0), 300)
            compare(pageLoader.item.styleModel.previewHeight(250, 40), 210)
            compare(pageLoader.item.styleModel.previewIndex, 3)
            compare(pageLoader.item.styleModel.previewLines.length, 6)
        }
    }
}
