import QtQuick
import QtTest
import Velloria

// The shared dialogs in the window's overlay and dialog-route layers, driven
// as a user would: taps, keys and drags.
Item {
    id: scene
    width: 1000
    height: 600

    Item {
        id: page
        anchors.fill: parent

        TextInput {
            id: pageField
            width: 200
            height: 20
        }
    }

    ModalOverlayLayer {
        id: overlayLayer
        anchors.fill: parent
        backdrop: page
    }

    DialogRouteLayer {
        id: routeLayer
        anchors.fill: parent
    }

    Component {
        id: confirmDialog
        ConfirmDialog {
            title: "Delete playlist"
            message: "Delete \"Road trip\"?"
            confirmColor: "#F44336"
            confirmTextColor: "white"
            showCancel: true
            onConfirm: ModalOverlayNotifier.close("deleted")
            onCancel: ModalOverlayNotifier.close()
        }
    }

    Component {
        id: sheet
        ActionSheet {
            title: "Sort by"
            items: [
                ActionSheetItem { title: "Title"; value: "title" },
                ActionSheetItem { title: "Rating"; value: "rating"; enabled: false },
                ActionSheetItem { title: "Artist"; value: "artist"; trailing: "\u2713" }
            ]
            onSelected: index => ModalOverlayNotifier.close(items[index].value)
        }
    }

    TestCase {
        id: test
        name: "Dialogs"
        when: windowShown

        function init() {
            scene.width = 1000
            scene.height = 600
        }

        function cleanup() {
            if (ModalOverlayNotifier.visible)
                ModalOverlayNotifier.close()
            tryCompare(ModalOverlayNotifier, "visible", false)
            tryCompare(DialogRoutes, "count", 0)
        }

        // Shows a panel and waits until it stands in place; the result
        // arrives in the returned record.
        function show(component, options) {
            const outcome = { done: false, value: "unset" }
            ModalOverlayNotifier.show(component, {}, options || {}).then(value => {
                outcome.done = true
                outcome.value = value
            })
            tryCompare(ModalOverlayNotifier, "showing", true)
            tryVerify(() => overlayLayer.panel !== null)
            tryCompare(overlayLayer.panel.parent, "opacity", 1)
            return outcome
        }

        function openTextInput(options) {
            const outcome = { done: false, value: "unset" }
            DialogRoutes.showTextInput(options).then(value => {
                outcome.done = true
                outcome.value = value
            })
            tryCompare(DialogRoutes, "count", 1)
            const dialog = findChild(routeLayer, "textInputDialog")
            verify(dialog)
            tryCompare(dialog.parent, "opacity", 1)
            return { outcome: outcome, dialog: dialog,
                     field: findChild(dialog, "textInputField"),
                     confirm: findChild(dialog, "textInputConfirm"),
                     tip: findChild(dialog, "textInputTip") }
        }

        function type(text) {
            for (const c of text)
                keyClick(c === " " ? Qt.Key_Space : c)
        }

        function test_confirm() {
            const outcome = show(confirmDialog, { centeredInLandscape: true })
            verify(ModalOverlayNotifier.centeredLayout)
            compare(findChild(overlayLayer.panel, "confirmMessage").text, "Delete \"Road trip\"?")
            mouseClick(findChild(overlayLayer.panel, "confirmButton"))
            tryVerify(() => outcome.done)
            compare(outcome.value, "deleted")
            tryCompare(ModalOverlayNotifier, "visible", false)
        }

        function test_cancel() {
            const outcome = show(confirmDialog, { centeredInLandscape: true })
            mouseClick(findChild(overlayLayer.panel, "cancelButton"))
            tryVerify(() => outcome.done)
            verify(outcome.value === undefined || outcome.value === null)
        }

        function test_barrierTapDismisses() {
            const outcome = show(confirmDialog, { centeredInLandscape: true })
            mouseClick(scene, 20, 300)
            tryVerify(() => outcome.done)
            verify(outcome.value === undefined || outcome.value === null)
            tryCompare(ModalOverlayNotifier, "visible", false)
        }

        function test_tapsOnThePanelStayInIt() {
            const outcome = show(confirmDialog, { centeredInLandscape: true })
            const panel = overlayLayer.panel
            mouseClick(panel, panel.width / 2, 20)
            wait(50)
            verify(!outcome.done)
            keyClick(Qt.Key_Escape)
            tryVerify(() => outcome.done)
        }

        // The keyboard goes into the dialog and back to the page after it.
        function test_focusReturnsToThePage() {
            pageField.forceActiveFocus()
            const outcome = show(confirmDialog, { centeredInLandscape: true })
            verify(!pageField.activeFocus)
            keyClick(Qt.Key_Escape)
            tryVerify(() => outcome.done)
            tryCompare(ModalOverlayNotifier, "visible", false)
            verify(pageField.activeFocus)

            const input = openTextInput({ title: "Name", hint: "Name" })
            tryVerify(() => input.field.activeFocus)
            keyClick(Qt.Key_Escape)
            tryVerify(() => input.outcome.done)
            tryCompare(DialogRoutes, "count", 0)
            verify(pageField.activeFocus)
        }

        function test_actionSheetChoice() {
            const outcome = show(sheet)
            verify(ModalOverlayNotifier.sideSheet)
            const panel = overlayLayer.panel
            compare(panel.height, scene.height)
            compare(panel.width, scene.width * 0.4)
            // A disabled row takes no tap and shows its mark.
            const disabled = findChild(panel, "actionSheetRow1")
            verify(!disabled.enabled)
            verify(findChild(disabled, "disabledMark").visible)
            mouseClick(disabled)
            wait(50)
            verify(!outcome.done)
            mouseClick(findChild(panel, "actionSheetRow2"))
            tryVerify(() => outcome.done)
            compare(outcome.value, "artist")
        }

        function test_sheetInPortraitKeepsItsNaturalHeight() {
            scene.width = 600
            scene.height = 900
            show(sheet)
            verify(ModalOverlayNotifier.bottomSheet)
            const panel = overlayLayer.panel
            compare(panel.height, 48 * 3 + 70)
            compare(panel.width, 600)
            verify(!findChild(panel, "actionSheetList").interactive)
            verify(findChild(panel, "sheetHandle").visible)
        }

        // A slow drag from the sheet's handle, in window coordinates: the
        // sheet moves under the pointer.
        function dragSheet(distance) {
            const handle = findChild(overlayLayer.panel, "sheetHandle")
            const start = handle.mapToItem(scene, 25, 10)
            mousePress(scene, start.x, start.y)
            const steps = 10
            for (let i = 1; i <= steps; ++i)
                mouseMove(scene, start.x, start.y + distance * i / steps, 40)
            mouseRelease(scene, start.x, start.y + distance, Qt.LeftButton, Qt.NoModifier, 40)
        }

        function test_dragToDismiss_data() {
            return [
                { tag: "120 px closes", distance: 120, closes: true },
                { tag: "80 px springs back", distance: 80, closes: false },
            ]
        }

        function test_dragToDismiss(data) {
            scene.width = 600
            scene.height = 900
            const outcome = show(sheet)
            dragSheet(data.distance)
            if (data.closes) {
                tryVerify(() => outcome.done)
                tryCompare(ModalOverlayNotifier, "visible", false)
            } else {
                compare(ModalOverlayNotifier.dragOffsetY, data.distance)
                tryCompare(ModalOverlayNotifier, "dragOffsetY", 0)
                verify(!outcome.done)
                verify(ModalOverlayNotifier.showing)
            }
        }

        function test_loadingOverlayIgnoresTaps() {
            const outcome = { done: false }
            ModalOverlayNotifier.showLoading(undefined, "Syncing").then(() => outcome.done = true)
            tryCompare(ModalOverlayNotifier, "showing", true)
            const box = findChild(overlayLayer, "loadingBox")
            verify(box.visible)
            mouseClick(scene, 20, 20)
            keyClick(Qt.Key_Escape)
            wait(50)
            verify(!outcome.done)
            verify(ModalOverlayNotifier.showing)
            ModalOverlayNotifier.close()
            tryVerify(() => outcome.done)
        }

        function test_textInputConfirmsItsText_data() {
            return [
                { tag: "a name", typed: "Road trip", result: "Road trip" },
                { tag: "only spaces count as text", typed: "   ", result: "   " },
            ]
        }

        function test_textInputConfirmsItsText(data) {
            const input = openTextInput({ title: "Create Playlist", hint: "Please enter playlist name" })
            compare(input.field.placeholderText, "Please enter playlist name")
            verify(!input.tip.visible)
            tryVerify(() => input.field.activeFocus)
            verify(!input.confirm.enabled)
            keyClick(Qt.Key_Return)
            wait(50)
            compare(DialogRoutes.count, 1)
            type(data.typed)
            verify(input.confirm.enabled)
            mouseClick(input.confirm)
            tryVerify(() => input.outcome.done)
            compare(input.outcome.value, data.result)
        }

        function test_textInputStartsWithItsText() {
            const input = openTextInput({ title: "Rename Playlist", hint: "Name", initialText: "Old" })
            compare(input.field.text, "Old")
            keyClick(Qt.Key_Return)
            tryVerify(() => input.outcome.done)
            compare(input.outcome.value, "Old")
        }

        function test_tappingOutsideTheTextInputGivesNone() {
            const input = openTextInput({ title: "Create Playlist", hint: "Name", initialText: "x" })
            mouseClick(scene, 10, 10)
            tryVerify(() => input.outcome.done)
            compare(input.outcome.value, undefined)
        }

        function test_validatorKeepsTheDialogOpen() {
            let checks = []
            const input = openTextInput({
                title: "Change Password", hint: "New password", obscure: true,
                tip: "Change the login password saved by the application",
                validator: text => { checks.push(text); return text.length < 4 ? "Too short" : null }
            })
            compare(input.field.echoMode, TextInput.Password)
            compare(input.tip.text, "Change the login password saved by the application")
            type("abc")
            keyClick(Qt.Key_Return)
            tryCompare(input.tip, "text", "Too short")
            compare(input.tip.color, Qt.color("#F44336"))
            verify(!input.outcome.done)
            // Editing keeps the message until the next check.
            type("d")
            compare(input.tip.text, "Too short")
            keyClick(Qt.Key_Return)
            tryVerify(() => input.outcome.done)
            compare(input.outcome.value, "abcd")
            compare(checks, ["abc", "abcd"])
        }

        function test_aValidatorThatThrowsLeavesTheDialogUsable() {
            let fail = true
            const input = openTextInput({
                title: "Change Password", hint: "New password",
                validator: text => { if (fail) throw new Error("keychain locked"); return null }
            })
            type("secret")
            mouseClick(input.confirm)
            tryVerify(() => input.tip.visible && input.tip.text.indexOf("keychain locked") >= 0)
            verify(!input.dialog.dialogState.busy)
            verify(input.confirm.enabled)
            verify(!input.outcome.done)
            fail = false
            mouseClick(input.confirm)
            tryVerify(() => input.outcome.done)
            compare(input.outcome.value, "secret")
        }

        function test_aSlowValidatorRunsOnce() {
            let pending = []
            const input = openTextInput({
                title: "Change Password", hint: "New password",
                validator: text => new Promise(resolve => pending.push(resolve))
            })
            type("hunter2")
            keyClick(Qt.Key_Return)
            tryCompare(input.dialog.dialogState, "busy", true)
            verify(!input.confirm.enabled)
            verify(findChild(input.confirm, "busyIndicator").visible)
            keyClick(Qt.Key_Return)
            mouseClick(input.confirm)
            compare(pending.length, 1)
            pending[0](null)
            tryVerify(() => input.outcome.done)
            compare(input.outcome.value, "hunter2")
        }

        function test_aRejectedValidatorIsShownToo() {
            const input = openTextInput({
                title: "Change Password", hint: "New password",
                validator: text => Promise.reject(new Error("server unreachable"))
            })
            type("pw")
            keyClick(Qt.Key_Return)
            tryVerify(() => input.tip.text.indexOf("server unreachable") >= 0)
            verify(!input.dialog.dialogState.busy)
            mouseClick(scene, 10, 10)
            tryVerify(() => input.outcome.done)
        }
    }
}
