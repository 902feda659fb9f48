import QtQuick
import QtTest
import Velloria
import VelloriaTest

// The downloads page over an empty queue: the empty text, "Start All", and
// both toolbar actions answering with the toast.
Item {
    id: scene
    width: 900
    height: 700

    Loader {
        id: pageLoader
        anchors.fill: parent
    }

    Component {
        id: downloadsPage
        DownloadsPage { routePath: "downloads" }
    }

    TestCase {
        name: "Downloads"
        when: windowShown

        function cleanup() {
            pageLoader.sourceComponent = undefined
        }

        function test_anEmptyQueue() {
            pageLoader.sourceComponent = downloadsPage
            const page = pageLoader.item
            tryVerify(() => page.downloadsModel.loaded)
            waitForRendering(page)
            verify(findChild(page, "downloadsEmpty").visible)
            compare(findChild(page, "downloadsEmptyText").text, "No download task")
            const toggle = findChild(page, "toggleAllButton")
            compare(toggle.caption, "Start All")
            const before = Toasts.count
            mouseClick(toggle)
            tryCompare(Toasts, "count", before + 1)
            mouseClick(findChild(page, "cancelAllButton"))
            tryCompare(Toasts, "count", before + 2)
        }
    }
}
