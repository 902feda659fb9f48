import QtQuick
import QtQuick.Controls
import Velloria

// A settings row that shows the current choice and opens a pull-down menu of
// all of them at the row; the current one carries a check mark and cannot be
// chosen again. `choices` are {value, label} and an optional `color` (or
// `themeColor: true` for the theme's primary colour), shown as a filled dot
// at the entry's right; `chosen` carries the value.
SettingsRow {
    id: row

    property var choices: []
    property int current: 0
    signal chosen(int value)

    navigation: false
    onClicked: menu.popup(row, Math.max(0, row.width - menu.width - 8), row.height)

    Menu {
        id: menu
        objectName: "settingsChoiceMenu"
    }

    Instantiator {
        model: row.choices
        delegate: MenuItem {
            required property var modelData
            objectName: "choice" + modelData.value
            text: (modelData.value === row.current ? "\u2713 " : "\u3000 ") + modelData.label
            enabled: modelData.value !== row.current
            readonly property bool dotted: modelData.color !== undefined
                                           || modelData.themeColor === true
            // Room for the dot; the style's own padding otherwise.
            rightPadding: dotted ? 36 : undefined
            onTriggered: row.chosen(modelData.value)

            Rectangle {
                objectName: "choiceDot"
                visible: parent.dotted
                anchors.right: parent.right
                anchors.rightMargin: 12
                anchors.verticalCenter: parent.verticalCenter
                width: 14
                height: 14
                radius: 7
                color: !visible ? "transparent"
                       : parent.modelData.themeColor === true ? Theme.colors.primary
                       : parent.modelData.color
            }
        }
        onObjectAdded: (index, object) => menu.insertItem(index, object)
        onObjectRemoved: (index, object) => menu.removeItem(object)
    }
}
