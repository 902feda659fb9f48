import QtQuick
import QtQuick.Controls
import Velloria

// A settings row with a switch at the right; a tap anywhere on the row flips
// it. `switched` carries the new value; the page stores it and the switch
// shows what the page holds.
SettingsRow {
    id: row

    property bool on: false
    signal switched(bool value)

    Accessible.role: Accessible.CheckBox
    Accessible.checkable: true
    Accessible.checked: on
    onClicked: row.switched(!row.on)

    accessory: Switch {
        objectName: "settingsSwitch"
        anchors.verticalCenter: parent ? parent.verticalCenter : undefined
        checked: row.on
        focusPolicy: Qt.NoFocus
        Accessible.name: row.title
        onToggled: {
            const value = checked
            checked = Qt.binding(() => row.on)
            row.switched(value)
        }
    }
}
