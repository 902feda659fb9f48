import QtQuick
import QtTest
import Velloria
import VelloriaTest

// The storage page driven by the pointer and taps: the section under the
// pointer grows and leaving ends it; "Clean" covers the page with the loading
// box until the cleaning is done; the other data has no button.
Item {
    id: scene
    width: 900
    height: 1300

    Loader {
        id: pageLoader
        anchors.fill: parent
    }

    Component {
        id: storagePage
        StorageSettingsPage { routePath: "settings/storage" }
    }

    TestCase {
        name: "Storage"
        when: windowShown

        function cleanup() {
            pageLoader.sourceComponent = undefined
        }

        function test_pointerAndCleaning() {
            pageLoader.sourceComponent = storagePage
            const page = pageLoader.item
            const model = page.storageModel
            const donut = findChild(page, "storageDonut")
            tryVerify(() => model.sections.length > 0)
            waitForRendering(page)
            const section = model.sections[0]
            mouseMove(donut, donut.width / 2 + section.titleX, donut.height / 2 + section.titleY)
            tryCompare(model, "touchedIndex", section.kind)
            mouseMove(donut, donut.width / 2, donut.height / 2)
            tryCompare(model, "touchedIndex", -1)

            verify(!findChild(findChild(page, "otherCard"), "cleanButton").visible)
            mouseClick(findChild(findChild(page, "metadataCard"), "cleanButton"))
            tryCompare(model, "cleaning", true)
            tryCompare(model, "cleaning", false)
            tryCompare(ModalOverlayNotifier, "visible", false)
        }
    }
}
