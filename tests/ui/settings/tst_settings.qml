import QtQuick
import QtTest
import Velloria
import VelloriaTest

// The settings overview and its small pages driven by taps and keys, with the
// window's modal overlay: the sleep tile's offer to cancel, the logout
// question, the minutes field, a gesture switch and the connection lines.
Item {
    id: scene
    width: 900
    height: 1400

    Loader {
        id: pageLoader
        anchors.fill: parent
    }

    Component {
        id: overviewPage
        SettingsPage { routePath: "settings" }
    }
    Component {
        id: longAudioPage
        LongAudioSettingsPage { routePath: "settings/long_audio" }
    }
    Component {
        id: gesturePage
        GestureSettingsPage { routePath: "settings/gesture" }
    }
    Component {
        id: hostPage
        ServerAddressPage { routePath: "settings/host" }
    }

    ModalOverlayLayer {
        id: overlayLayer
        anchors.fill: parent
        backdrop: pageLoader
    }

    TestCase {
        name: "Settings"
        when: windowShown

        // The window's first click only makes it active.
        function initTestCase() {
            mouseClick(scene, 1, 1)
        }

        function cleanup() {
            if (ModalOverlayNotifier.visible)
                ModalOverlayNotifier.close()
            tryCompare(ModalOverlayNotifier, "visible", false)
            pageLoader.sourceComponent = undefined
            Probe.cancelSleep()
            Probe.reset()
        }

        function child(name, root) {
            const found = findChild(root || pageLoader.item, name)
            verify(found !== null, name)
            return found
        }

        function shownPanel(name) {
            tryVerify(() => overlayLayer.panel !== null && overlayLayer.panel.objectName === name
                            && ModalOverlayNotifier.showing, 3000,
                      name + " / " + (overlayLayer.panel ? overlayLayer.panel.objectName : "none"))
            tryCompare(overlayLayer, "t", 1)
            return overlayLayer.panel
        }

        function open(component) {
            pageLoader.sourceComponent = component
            verify(pageLoader.item !== null)
            return pageLoader.item
        }

        function typeText(text) {
            for (const c of text)
                keyClick(c)
        }

        // "Yes" on the offer to cancel a running timer cancels it, says so
        // and empties the tile's remaining time.
        function test_sleepTileCancelsTheTimer() {
            Probe.startSleepTimer(30)
            open(overviewPage)
            const row = child("sleepTimerRow")
            verify(row.value.length > 0, row.value)
            verify(row.visible && row.enabled)
            verify(Probe.sleepRunning())
            pageLoader.item.overviewModel.openSleepTimer()
            const offer = shownPanel("sleepTimerCancelDialog")
            compare(child("confirmMessage", offer).text,
                    "The timer is currently running, do you want to cancel it?")
            mouseClick(child("confirmButton", offer))
            tryVerify(() => !Probe.sleepRunning())
            tryVerify(() => Probe.lastToast() === "Timer canceled", 3000, Probe.lastToast())
            tryCompare(row, "value", "")
        }

        function test_logoutAsksFirst() {
            open(overviewPage)
            mouseClick(child("logoutRow"))
            const dialog = shownPanel("logoutDialog")
            compare(child("confirmMessage", dialog).text,
                    "After logging out, all local data, including downloaded music, will be cleared. Do you want to continue?")
            mouseClick(child("cancelButton", dialog))
            tryCompare(ModalOverlayNotifier, "visible", false)
        }

        // "1" is refused with the toast, "10" is then stored; letters are not
        // taken by the field.
        function test_minutesField() {
            open(longAudioPage)
            const field = child("settingsField")
            compare(field.text, "7")
            field.forceActiveFocus()
            field.selectAll()
            keyClick(Qt.Key_Backspace)
            compare(Probe.storedMinutes(), 7)
            typeText("1")
            tryVerify(() => Probe.lastToast() === "Duration cannot be less than 3 minutes")
            compare(Probe.storedMinutes(), 7)
            typeText("x0")
            compare(field.text, "10")
            compare(Probe.storedMinutes(), 10)
        }

        function test_gestureSwitchStores() {
            open(gesturePage)
            const row = child("doubleTapBarLyricRow")
            verify(!row.on)
            mouseClick(row)
            tryCompare(row, "on", true)
            verify(Probe.storedLyricGesture())
        }

        // Save keeps the two lines typed, normalised, and the fields show
        // them as stored.
        function test_connectionLinesSave() {
            open(hostPage)
            const main = child("mainLineRow")
            const backup = child("backupLineRow")
            compare(main.text, "http://127.0.0.1:9/")
            compare(backup.text, "http://127.0.0.1:10/")
            backup.text = ""
            main.text = "127.0.0.1:4533"
            verify(child("saveButton").visible)
            pageLoader.item.save()
            tryVerify(() => Probe.lastToast() === "Save Success")
            compare(Probe.hosts(), ["http://127.0.0.1:4533/"])
            compare(main.text, "http://127.0.0.1:4533/")
            compare(backup.text, "")

            Probe.clearToasts()
            main.text = "  "
            pageLoader.item.save()
            tryVerify(() => Probe.lastToast() === "The main line address cannot be empty")
            compare(Probe.hosts(), ["http://127.0.0.1:4533/"])
        }
    }
}
