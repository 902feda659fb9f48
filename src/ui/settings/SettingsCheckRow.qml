import QtQuick
import QtQuick.Controls
import Velloria

// A settings row of a choice list: a check mark at the right when it is the
// chosen one. A tap emits `clicked`; the page stores the choice and the mark
// shows what the page holds (`checked` is bound by the page, never flipped
// by the tap itself).
SettingsRow {
    id: row
    objectName: "settingsCheckRow"

    checkable: false
    Accessible.role: Accessible.RadioButton
    Accessible.checkable: true
    Accessible.checked: checked

    accessory: Label {
        objectName: "settingsCheckMark"
        anchors.verticalCenter: parent ? parent.verticalCenter : undefined
        // Kept in the layout when unmarked, so the titles do not shift.
        opacity: row.checked ? 1 : 0
        text: "\u2713"
        font.pixelSize: 18
        color: Theme.colors.primary
    }
}
