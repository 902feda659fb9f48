import QtQuick
import QtQuick.Controls
import QtTest
import Velloria
import VelloriaTest

// "Locate" on the song list page brings the playing row into view, under the
// pinned bar and above the page's end, with or without sub-folders above it.
Item {
    id: scene
    width: 800
    height: 600

    Component {
        id: pageComponent
        SongListPage {
            anchors.fill: parent
        }
    }

    property Item page: null

    TestCase {
        id: test
        name: "SongListLocate"
        when: windowShown

        function cleanup() {
            if (scene.page)
                scene.page.destroy()
            scene.page = null
            PlayerFeed.report(undefined)
            PlayLog.setQueueId("all_music")
        }

        function openPage(args, queueId) {
            PlayLog.setQueueId(queueId)
            scene.page = createTemporaryObject(pageComponent, scene, { "routeArgs": args })
            const list = findChild(scene.page, "songSourceView")
            verify(list !== null)
            tryCompare(list, "count", 30)
            return list
        }

        function test_locateBringsThePlayingRowIntoView_data() {
            return [
                { tag: "every song", args: { "type": "all_music" }, queue: "all_music", folders: 0 },
                { tag: "a folder with sub-folders", args: { "type": "folder", "id": "f1" },
                  queue: "folder=f1", folders: 3 },
            ]
        }

        function test_locateBringsThePlayingRowIntoView(data) {
            const list = openPage(data.args, data.queue)
            compare(findChild(scene.page, "songListFolders").count, data.folders)
            for (const id of ["s25", "s12", "s9"]) {
                PlayerFeed.report({ "id": id })
                const row = list.source.currentRow()
                verify(row > 0, id + " is listed")
                const button = findChild(list.headerItem, "locateButton")
                verify(button !== null && button.visible, "the locate button shows")
                const before = list.contentY
                mouseClick(button)
                // The scroll animates.
                tryVerify(() => list.locating || list.contentY !== before, 3000,
                          "the locate scroll begins")
                tryCompare(list, "locating", false)
                const item = list.itemAtIndex(row)
                verify(item !== null, "row " + row + " is built at " + list.contentY)
                const top = item.mapToItem(list, 0, 0).y
                verify(top >= list.headerItem.height,
                       "row " + row + " is below the pinned bar: " + top)
                verify(top + item.height <= list.height,
                       "row " + row + " is above the list's end: " + top)
            }
        }
    }
}
