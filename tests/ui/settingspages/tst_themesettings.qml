import QtQuick
import QtTest
import Velloria
import VelloriaTest

// The theme page driven by its menus and switch: what each choice stores,
// what it tells the root view, and which choices post a settings event.
Item {
    id: scene
    width: 900
    height: 900

    property int appearanceNotifies: 0

    Connections {
        target: AppearanceNotifier
        function onChanged() { scene.appearanceNotifies++ }
    }

    Loader {
        id: pageLoader
        anchors.fill: parent
    }

    Component {
        id: themePage
        ThemeSettingsPage { routePath: "settings/theme" }
    }

    TestCase {
        name: "ThemeSettings"
        when: windowShown

        function init() {
            Probe.reset()
            scene.appearanceNotifies = 0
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
            pageLoader.sourceComponent = themePage
            verify(pageLoader.item !== null)
            waitForRendering(pageLoader.item)
        }
        // Opens the row's menu and returns it.
        function menuOf(rowName) {
            const row = child(rowName)
            mouseClick(row)
            const menu = child("settingsChoiceMenu", row)
            tryCompare(menu, "opened", true)
            return menu
        }
        function choose(rowName, index) {
            const menu = menuOf(rowName)
            const item = menu.itemAt(index)
            verify(item.enabled, rowName + " entry " + index)
            mouseClick(item)
            tryCompare(menu, "opened", false)
        }
        // The bus delivers on the loop: wait for the count, then it stays.
        function events(count) {
            tryVerify(() => Probe.settingsEvents() >= count)
            compare(Probe.settingsEvents(), count)
        }
        function stored() {
            return Probe.stored("theme_settings")
        }

        function test_themeTypeKeepsTheRootColourAndTogglesTheBackgroundRow() {
            // A colour the root view shows though none is stored (the
            // desktop's accent, say).
            Probe.setRootPrimaryColor(0xFF112233)
            openPage()
            verify(child("customBackgroundRow").visible)
            const menu = menuOf("themeTypeRow")
            verify(!menu.itemAt(0).enabled, "the current type cannot be chosen again")
            compare(menu.count, 4)
            mouseClick(menu.itemAt(1))
            tryCompare(menu, "opened", false)

            compare(stored().themeType, 1)
            compare(stored().primaryColor, null)
            compare(Probe.rootPrimaryColor(), 0xFF112233)
            compare(Probe.rootThemeMode(), "light")
            compare(Probe.themeChanges(), 1)
            compare(scene.appearanceNotifies, 1)
            compare(child("themeTypeRow").value, "Light Theme")
            verify(!child("customBackgroundRow").visible)

            choose("themeTypeRow", 2)
            compare(Probe.rootThemeMode(), "dark")
            verify(!child("customBackgroundRow").visible)
            choose("themeTypeRow", 3)
            compare(Probe.rootThemeMode(), "system")
            choose("themeTypeRow", 0)
            compare(Probe.rootThemeMode(), "dark")
            verify(child("customBackgroundRow").visible)
            compare(scene.appearanceNotifies, 4)
            compare(Probe.rootPrimaryColor(), 0xFF112233)
            // The theme travels by notification alone: no app event.
            wait(0)
            compare(Probe.settingsEvents(), 0)
        }

        function test_primaryColourStoresItsValueAndDefaultStoresNull() {
            openPage()
            const menu = menuOf("primaryColorRow")
            compare(menu.count, 12)
            verify(!menu.itemAt(0).enabled, "Default is the stored choice")
            // Every entry carries its colour; Default the theme's own.
            verify(Qt.colorEqual(child("choiceDot", menu.itemAt(1)).color, "#F44336"))
            verify(Qt.colorEqual(child("choiceDot", menu.itemAt(0)).color, Theme.colors.primary))
            mouseClick(menu.itemAt(1))
            tryCompare(menu, "opened", false)
            compare(stored().primaryColor, 0xFFF44336)
            compare(Probe.rootPrimaryColor(), 0xFFF44336)
            compare(Probe.rootThemeMode(), "dark")
            verify(Qt.colorEqual(child("primaryColorSwatch").color, "#F44336"))
            const again = menuOf("primaryColorRow")
            verify(!again.itemAt(1).enabled)
            again.close()
            tryCompare(again, "opened", false)

            choose("primaryColorRow", 11)
            compare(stored().primaryColor, 0xFFFF9800)
            choose("primaryColorRow", 0)
            compare(stored().primaryColor, null)
            compare(Probe.rootPrimaryColor(), 0xFF013C6B)
            compare(scene.appearanceNotifies, 0)
            wait(0)
            compare(Probe.settingsEvents(), 0)
        }

        function test_onlyCoverStyleAndBatterySavePost() {
            openPage()
            choose("homeSuggestionRow", 1)
            compare(stored().homeSuggestionType, 1)
            compare(child("homeSuggestionRow").value, "Album")
            wait(0)
            compare(Probe.settingsEvents(), 0)

            choose("coverStyleRow", 1)
            compare(stored().albumCoverStyle, 1)
            compare(child("coverStyleRow").value, "Square")
            events(1)

            const power = child("powerSaveRow")
            verify(child("settingsSwitch", power).checked)
            mouseClick(power)
            compare(stored().powerSaveMode, false)
            verify(!child("settingsSwitch", power).checked)
            events(2)
            compare(Probe.themeChanges(), 0)
            compare(scene.appearanceNotifies, 0)
        }

        function test_navigationRowsPushTheirPages() {
            openPage()
            mouseClick(child("lyricStyleRow"))
            compare(AppRouter.location, "/settings/theme/lyric")
            mouseClick(child("customBackgroundRow"))
            compare(AppRouter.location, "/settings/theme/custom_background")
        }
    }
}
