import QtQuick
import QtQuick.Controls
import QtTest
import Velloria

// The artist page: its header and counts, the tabs made when first shown and
// kept, an album tap, multi-select on the songs, the "More" menu.
Item {
    id: scene
    width: 1100
    height: 700

    ArtistDetailPage {
        id: page
        anchors.fill: parent
        routeArgs: ({ "_id": "ar1", "name": "Mira Vale", "album_count": "0",
                      "biography": "<b>Born</b> by the sea.", "isDark": "false",
                      "backgroundColor": "4293321160" })
    }

    TestCase {
        id: test
        name: "ArtistPage"
        when: windowShown

        function named(name) {
            const item = findChild(page, name)
            verify(item !== null, name)
            return item
        }

        function test_1_headerAndAlbums() {
            tryCompare(named("artistCounts"), "text", "2 Albums | 12 Songs")
            compare(named("artistName").text, "Mira Vale")
            // Outside text stays plain: the biography's markup shows as typed.
            compare(named("artistBiography").text, "<b>Born</b> by the sea.")
            compare(named("artistBiography").textFormat, Text.PlainText)
            const grid = named("artistAlbumGrid")
            tryCompare(grid, "count", 2)
            // Newest first.
            tryVerify(() => grid.itemAtIndex(0) !== null)
            compare(grid.itemAtIndex(0).title, "Album al2")
            AppRouter.go("/")
            mouseClick(grid.itemAtIndex(0))
            tryVerify(() => AppRouter.location.startsWith("/songs?type=album&"))
            verify(AppRouter.location.endsWith("&id=al2"))
        }

        function test_2_songsTabKeepsItsState() {
            const bar = named("artistTabBar")
            compare(bar.count, 3)
            compare(named("artistSongsLoader").item, null)
            mouseClick(named("artistTab1"))
            const songsTab = named("artistSongsLoader").item
            verify(songsTab !== null)
            tryCompare(songsTab.source, "total", 12)
            compare(songsTab.source.key, "artist_song=ar1")
            songsTab.source.toggleMultiSelect(null)
            songsTab.source.toggleSelected(0)
            compare(songsTab.source.selectedCount, 1)
            // Away and back: the same tab, still selecting.
            mouseClick(named("artistTab2"))
            verify(named("similarArtistsLoader").item !== null)
            // No server: nothing is asked and the tab says so.
            tryVerify(() => findChild(page, "similarArtistsEmpty").visible)
            mouseClick(named("artistTab1"))
            compare(named("artistSongsLoader").item, songsTab)
            compare(songsTab.source.selectedCount, 1)
            songsTab.source.toggleMultiSelect(null)
        }

        function test_3_moreMenu() {
            mouseClick(named("artistMoreButton"))
            const menu = named("artistMoreMenu")
            tryCompare(menu, "opened", true)
            // The title row, the favourite, then the tools: duplicates found,
            // nothing unorganised.
            compare(menu.count, 4)
            compare(menu.itemAt(0).text, "Mira Vale")
            compare(menu.itemAt(0).enabled, false)
            compare(menu.itemAt(1).text, AppTexts.pick("喜欢", "Add to Favorites"))
            compare(menu.itemAt(2).enabled, true)
            compare(menu.itemAt(3).enabled, false)
            AppRouter.go("/")
            menu.itemAt(2).triggered()
            tryVerify(() => AppRouter.location.startsWith("/duplicate_detection?"))
        }
    }
}
