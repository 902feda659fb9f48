import QtQuick
import QtQuick.Controls
import QtTest
import Velloria

// The shared settings rows: when a slider reports a finished change, the
// check mark of a choice row, and the header action of a section.
Item {
    id: scene
    width: 600
    height: 500

    Column {
        width: scene.width

        SettingsSection {
            id: section
            title: "Preamplifier"
            actionText: "Reset"

            SettingsSliderRow {
                id: sliderRow
                title: "Value"
                valueText: value.toFixed(1) + " dB"
                from: -15
                to: 15
                stepSize: 0.1
                value: 0
                onMoved: v => { sliderRow.value = v; sliderRow.moves += 1 }
                onCommitted: v => sliderRow.commits.push(v)
                property int moves: 0
                property var commits: []
            }
            SettingsCheckRow {
                id: checkRow
                title: "Standard"
                checked: false
                lastRow: true
            }
        }

        SettingsSection {
            id: plainSection
            title: "Plain"
            SettingsRow { title: "Row"; lastRow: true }
        }
    }

    SignalSpy { id: actionSpy; target: section; signalName: "actionTriggered" }
    SignalSpy { id: checkSpy; target: checkRow; signalName: "clicked" }

    TestCase {
        name: "SettingsRows"
        when: windowShown

        function init() {
            sliderRow.value = 0
            sliderRow.moves = 0
            sliderRow.commits = []
        }

        function test_dragCommitsOnceAtTheRelease() {
            const slider = findChild(sliderRow, "settingsSlider")
            const y = slider.height / 2
            mousePress(slider, slider.width / 2, y)
            mouseMove(slider, slider.width * 0.6, y)
            mouseMove(slider, slider.width * 0.7, y)
            mouseMove(slider, slider.width * 0.8, y)
            verify(sliderRow.moves >= 2)
            compare(sliderRow.commits.length, 0)
            verify(sliderRow.dragging)
            mouseRelease(slider, slider.width * 0.8, y)
            compare(sliderRow.commits.length, 1)
            verify(sliderRow.commits[0] > 5)
            compare(sliderRow.commits[0], sliderRow.value)
        }

        function test_keyStepCommitsAtOnce() {
            const slider = findChild(sliderRow, "settingsSlider")
            slider.forceActiveFocus()
            keyClick(Qt.Key_Right)
            compare(sliderRow.commits.length, 1)
            compare(sliderRow.commits[0].toFixed(1), "0.1")
            keyClick(Qt.Key_Left)
            keyClick(Qt.Key_Left)
            compare(sliderRow.commits.length, 3)
            compare(findChild(sliderRow, "settingsSliderValue").text, "-0.1 dB")
        }

        function test_outOfRangeShowsClampedWithoutReport() {
            sliderRow.value = 40
            const slider = findChild(sliderRow, "settingsSlider")
            compare(slider.position, 1)
            compare(sliderRow.moves, 0)
            compare(sliderRow.commits.length, 0)
        }

        function test_checkRowShowsWhatThePageHolds() {
            const mark = findChild(checkRow, "settingsCheckMark")
            compare(mark.opacity, 0)
            checkSpy.clear()
            mouseClick(checkRow)
            compare(checkSpy.count, 1)
            // The tap alone does not mark the row; the page decides.
            verify(!checkRow.checked)
            checkRow.checked = true
            compare(mark.opacity, 1)
            checkRow.checked = false
        }

        function test_sectionHeaderAction() {
            const action = findChild(section, "settingsSectionAction")
            verify(action.visible)
            compare(action.text, "Reset")
            actionSpy.clear()
            mouseClick(action)
            compare(actionSpy.count, 1)
            verify(!findChild(plainSection, "settingsSectionAction").visible)
        }
    }
}
