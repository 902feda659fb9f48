import QtQuick
import QtQuick.Controls
import Velloria

// A settings row with a switch at the right; a tap anywhere on the row flips
// it. `toggled` carries the new value; the page stores it and the switch
// shows what the page holds.
SettingsRow {
    id: row

    property bool checked: false
    signal toggled(bool value)

    Accessible.role: Accessible.CheckBox
    Accessible.checkable: true
    Accessible.checked: checked
    onClicked: row.toggled(!row.checked)

    accessory: Switch {
        objectName: "settingsSwitch"
        anchors.verticalCenter: parent ? parent.verticalCenter : undefined
        checked: row.checked
        focusPolicy: Qt.NoFocus
        Accessible.name: row.title
        onToggled: {
            const value = checked
            checked = Qt.binding(() => row.checked)
            row.toggled(value)
        }
    }
}
