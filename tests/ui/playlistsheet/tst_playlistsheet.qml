import QtQuick
import QtTest
import Velloria
import VelloriaTest

// The song list page of playlist "Road" with the batch bar where the shell
// shows it, under the window's overlay: the sheet from the bar and from a
// song menu, and a tap on its rows.
Item {
    id: scene
    width: 900
    height: 700

    SongListPage {
        id: page
        anchors.fill: parent
        anchors.bottomMargin: 60
        routeArgs: ({ "type": "song_list", "pageTitle": "Road", "pageSubTitle": "", "id": "pl" })
    }

    Loader {
        id: barLoader
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: 60
        active: GlobalFlags.multiSelectBar !== null
        sourceComponent: GlobalFlags.multiSelectBar
    }

    ModalOverlayLayer {
        id: overlay
        anchors.fill: parent
    }

    TestCase {
        name: "PlaylistSheet"
        when: windowShown

        function list() {
            const view = findChild(page, "songSourceView")
            verify(view !== null)
            return view
        }

        function cleanup() {
            if (ModalOverlayNotifier.visible)
                ModalOverlayNotifier.close()
            tryVerify(() => !ModalOverlayNotifier.visible)
            if (list().source.multiSelect)
                list().source.toggleMultiSelect(null)
            PlaylistServer.clear()
        }

        function shownPanel(name) {
            tryVerify(() => overlay.panel !== null && overlay.panel.objectName === name
                            && ModalOverlayNotifier.showing, 3000, name)
            tryCompare(overlay, "t", 1)
            return overlay.panel
        }

        function pickerRow(sheet, index) {
            const picker = findChild(sheet, "playlistPicker")
            verify(picker !== null)
            tryVerify(() => picker.count === 3, 3000, "favourites and two playlists")
            const row = findChild(picker, "playlistPickerRow" + index)
            verify(row !== null, "row " + index)
            return row
        }

        function test_aSheetFromTheBarAddsTheSelection() {
            const view = list()
            tryCompare(view.source, "count", 4, 3000)
            mouseClick(findChild(view.headerItem, "multiSelectButton"))
            verify(view.source.multiSelect)
            tryVerify(() => barLoader.item !== null)
            // Only a playlist's page offers to remove from it.
            verify(findChild(barLoader.item, "batchRemoveFromPlaylist").visible)
            const first = view.itemAtIndex(2).songId
            const second = view.itemAtIndex(0).songId
            mouseClick(view.itemAtIndex(2))
            mouseClick(view.itemAtIndex(0))
            mouseClick(findChild(barLoader.item, "batchAddToPlaylist"))
            const sheet = shownPanel("addToPlaylistSheet")
            compare(sheet.songIds, [first, second])
            // The sheet's wait ends the mode.
            const walk = pickerRow(sheet, 1)
            compare(walk.title, "Walk")
            compare(walk.countText, AppTexts.pick("1 首歌曲", "1 songs"))
            mouseClick(walk)
            tryVerify(() => PlaylistServer.writes().length === 1, 3000)
            // "Walk" holds s3 already: it is not sent again.
            const added = [first, second].filter(id => id !== "s3")
            compare(PlaylistServer.writes(), ["update walk add=" + added.join(",")])
            tryVerify(() => !view.source.multiSelect)
            tryVerify(() => !ModalOverlayNotifier.visible, 3000)
        }

        function test_aSheetFromTheSongMenuStarsOnTheFavouritesRow() {
            const view = list()
            tryCompare(view.source, "count", 4, 3000)
            const songId = view.itemAtIndex(1).songId
            mouseClick(findChild(view.itemAtIndex(1), "moreButton"))
            const menu = shownPanel("songActionMenu")
            const tile = findChild(menu, "songMenuTile_add")
            verify(tile !== null)
            mouseClick(findChild(tile, "tileButton"))
            const sheet = shownPanel("addToPlaylistSheet")
            compare(sheet.songIds, [songId])
            const favourites = pickerRow(sheet, 0)
            compare(favourites.title, AppTexts.pick("我喜欢的", "Favorites"))
            mouseClick(favourites)
            tryVerify(() => PlaylistServer.starred().length === 1, 3000)
            compare(PlaylistServer.starred(), ["star " + songId])
            compare(PlaylistServer.writes(), [])
        }
    }
}
