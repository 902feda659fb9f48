import QtQuick
import QtQuick.Controls

// An icon of a list row: a glyph text, a Component, or nothing.
Item {
    id: slot
    property var icon: undefined
    property color color: "white"
    readonly property bool isComponent: typeof icon === "object" && icon !== null
                                        && typeof icon.createObject === "function"

    Label {
        anchors.centerIn: parent
        visible: typeof slot.icon === "string"
        text: typeof slot.icon === "string" ? slot.icon : ""
        textFormat: Text.PlainText
        font.pixelSize: 18
        color: slot.color
    }

    Loader {
        anchors.centerIn: parent
        active: slot.isComponent
        sourceComponent: slot.isComponent ? slot.icon : null
    }
}
