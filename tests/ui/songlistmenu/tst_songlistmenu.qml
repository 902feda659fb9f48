import QtQuick
import QtTest
import Velloria
import VelloriaTest

// The "More" menu of playlist "Road" under the window's overlay: what it
// offers, the sort sheet, the export through the file dialog, and the
// deletion that closes the page.
Item {
    id: scene
    width: 900
    height: 700

    SongListPage {
        id: page
        anchors.fill: parent
        routeArgs: ({ "type": "song_list", "pageTitle": "Road", "pageSubTitle": "", "id": "pl" })
    }

    ModalOverlayLayer {
        id: overlay
        anchors.fill: parent
    }

    SignalSpy {
        id: closeSpy
        signalName: "closePageRequested"
    }

    TestCase {
        name: "SongListMenu"
        when: windowShown

        // The menu's entries hang in its visual tree only (a Repeater's
        // items are not QObject children of what they are laid out in).
        function entry(root, name) {
            if (!root)
                return null
            if (root.objectName === name)
                return root
            const kids = root.children || []
            for (let i = 0; i < kids.length; ++i) {
                const found = entry(kids[i], name)
                if (found)
                    return found
            }
            return null
        }

        function menuEntry(name) {
            return entry(menu().contentItem, name)
        }

        function menu() {
            const found = findChild(page, "songListMenu")
            verify(found !== null)
            return found
        }

        function openMenu() {
            const list = findChild(page, "songSourceView")
            tryCompare(list.source, "count", 3, 3000)
            mouseClick(findChild(page, "songListMoreButton"))
            tryVerify(() => menu().opened, 3000, "menu open")
            // The entries are made as it opens and laid out at the next frame.
            waitForRendering(menu().contentItem)
            return menu()
        }

        function shownPanel(name) {
            tryVerify(() => overlay.panel !== null && overlay.panel.objectName === name
                            && ModalOverlayNotifier.showing, 3000,
                      name + " / " + (overlay.panel ? overlay.panel.objectName : "none"))
            tryCompare(overlay, "t", 1)
            return overlay.panel
        }

        function cleanup() {
            if (menu().opened)
                menu().close()
            if (ModalOverlayNotifier.visible)
                ModalOverlayNotifier.close()
            tryVerify(() => !ModalOverlayNotifier.visible)
        }

        function test_aPlaylistOffersItsActions() {
            openMenu()
            compare(menuEntry("songListMenuTitle").text, "Road")
            verify(menuEntry("songListMenuSubtitle").text.indexOf(
                       AppTexts.pick("点击刷新", "Tap to refresh")) >= 0)
            // Only an album can be favourited from here.
            verify(!menuEntry("songListMenuCompact0").enabled)
            verify(menuEntry("songListMenuCompact1").enabled)
            for (const key of ["rename", "importPlaylist", "exportPlaylist", "delete_", "deleteAll"])
                verify(menuEntry("songListMenuEntry_" + key) !== null, key)
            verify(menuEntry("songListMenuEntry_suggestionSize") === null)
        }

        function test_theSortSheetStoresANewOrder() {
            openMenu()
            mouseClick(menuEntry("songListMenuCompact2"))
            const sheet = shownPanel("songListMenuSheet")
            compare(sheet.items.length, 8)
            // The third row sorts by song name (nameAsc).
            mouseClick(findChild(sheet, "actionSheetRow2"))
            tryVerify(() => !ModalOverlayNotifier.visible, 3000)
            tryVerify(() => MenuWorld.playlistSort() === 2, 3000)
        }

        function test_exportWritesEverySongToTheChosenFile() {
            const path = MenuWorld.exportTo("road.m3u8")
            openMenu()
            mouseClick(menuEntry("songListMenuEntry_exportPlaylist"))
            tryVerify(() => MenuWorld.exportedTitles(path).length === 3, 3000)
        }

        function test_deletingClosesThePage() {
            closeSpy.target = findChild(page, "songListMenuModel")
            verify(closeSpy.target !== null)
            openMenu()
            mouseClick(menuEntry("songListMenuEntry_delete_"))
            const dialog = shownPanel("removeSongsConfirmDialog")
            compare(dialog.message, AppTexts.pick("确定要删除歌单 Road 吗？",
                                                  "Are you sure you want to delete the playlist Road?"))
            mouseClick(findChild(dialog, "confirmButton"))
            tryCompare(closeSpy, "count", 1, 3000)
            compare(MenuWorld.writes(), ["delete pl"])
        }

        function test_noMenuInMultiSelect() {
            const list = findChild(page, "songSourceView")
            tryCompare(list.source, "count", 3, 3000)
            list.source.toggleMultiSelect(null)
            mouseClick(findChild(page, "songListMoreButton"))
            wait(0)
            verify(!menu().opened)
            list.source.toggleMultiSelect(null)
        }
    }
}
