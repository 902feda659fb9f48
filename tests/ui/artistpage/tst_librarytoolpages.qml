import QtQuick
import QtQuick.Controls
import QtTest
import Velloria

// The artist's tool pages over the same library: its one duplicate group
// opened by a tap, the group's copies with their commands copied by a tap,
// and no unorganised songs (every file at one depth).
Item {
    id: scene
    width: 1000
    height: 700

    Loader {
        id: pageLoader
        anchors.fill: parent
    }

    Component {
        id: detectionPage
        DuplicateDetectionPage { routeArgs: ({ "_id": "ar1", "name": "Mira Vale" }) }
    }
    Component {
        id: detailPage
        DuplicateDetailPage { routeArgs: ({ "songIds": "s0,,s11" }) }
    }
    Component {
        id: unorganizedPage
        UnorganizedDetailPage { routeArgs: ({ "_id": "ar1", "name": "Mira Vale" }) }
    }

    TestCase {
        name: "LibraryToolPages"
        when: windowShown

        function cleanup() {
            pageLoader.sourceComponent = undefined
        }

        function test_groupsOpenTheirCopies() {
            pageLoader.sourceComponent = detectionPage
            const page = pageLoader.item
            const list = findChild(page, "duplicateGroupList")
            tryCompare(list, "count", 1)
            tryVerify(() => list.itemAtIndex(0) !== null)
            const row = list.itemAtIndex(0)
            compare(findChild(row, "groupTitle").text, "Song 0")
            compare(row.badge, 2)
            AppRouter.go("/")
            mouseClick(row)
            tryCompare(AppRouter, "location", "/duplicate_detail?songIds=s0%2Cs11")
            compare(row.visited, true)
            compare(findChild(row, "groupTitle").color, Theme.colors.primary)
        }

        function test_copiesAndTheirCommands() {
            pageLoader.sourceComponent = detailPage
            const page = pageLoader.item
            const list = findChild(page, "duplicateCandidateList")
            tryCompare(list, "count", 2)
            tryVerify(() => list.itemAtIndex(0) !== null)
            const card = list.itemAtIndex(0)
            compare(findChild(card, "cardHeading").text, "Song 0 - Album")
            const command = findChild(card, "commandText")
            compare(command.text, "rm -f -- '/m/Mira Vale/Album/0.mp3'")
            compare(command.textFormat, TextEdit.PlainText)
            compare(card.highlightEnd - card.highlightStart, 1)
            compare(card.copied, false)
            mouseClick(findChild(card, "copyButton"))
            tryCompare(card, "copied", true)
            AppRouter.go("/")
            mouseClick(findChild(card, "detailsButton"))
            tryCompare(AppRouter, "location", "/song_info?id=" + card.songId)
        }

        function test_noUnorganizedSongs() {
            pageLoader.sourceComponent = unorganizedPage
            const page = pageLoader.item
            const list = findChild(page, "unorganizedSongList")
            tryVerify(() => page.unorganizedModel.loaded)
            compare(list.count, 0)
            verify(findChild(page, "toolNotice").visible)
        }
    }
}
