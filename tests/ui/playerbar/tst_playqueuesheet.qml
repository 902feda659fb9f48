import QtQuick
import QtTest
import Velloria
import VelloriaTest

// The queue sheet over the six-song queue that plays the fourth: its header,
// a tap that plays a row, and the bar's queue button that opens it.
Item {
    id: scene
    width: 800
    height: 600

    PlayerBar {
        id: bar
        y: 500
        width: parent.width
        inShell: true
        property int opened: 0
        openQueue: () => { opened += 1 }
    }

    Component {
        id: sheetComponent
        PlayQueueSheet {}
    }

    TestCase {
        name: "PlayQueueSheet"
        when: windowShown

        function test_theSheetListsTheQueueAndATapPlaysARow() {
            ModalOverlayNotifier.windowSize = Qt.size(scene.width, scene.height)
            const sheet = createTemporaryObject(sheetComponent, scene)
            verify(sheet !== null)
            const list = findChild(sheet, "playQueueList")
            tryVerify(() => sheet.rowHeight > 0)
            compare(list.count, 6)
            compare(findChild(sheet, "playQueueCount").text, "(6)")
            compare(sheet.queueModel.currentIndex, 3)

            tryVerify(() => findChild(sheet, "playQueueRow1") !== null)
            const row = findChild(sheet, "playQueueRow1")
            mouseClick(row, 40, row.height / 2)
            tryCompare(sheet.queueModel, "currentIndex", 1)
            compare(TestQueue.currentIndex(), 1)

            // Back to the fourth, as the other tests expect.
            const back = findChild(sheet, "playQueueRow3")
            mouseClick(back, 40, back.height / 2)
            tryCompare(sheet.queueModel, "currentIndex", 3)
        }

        function test_theQueueButtonOpensTheSheet() {
            const button = findChild(bar, "queueButton")
            verify(button !== null)
            bar.opened = 0
            mouseClick(button)
            compare(bar.opened, 1)
        }
    }
}
