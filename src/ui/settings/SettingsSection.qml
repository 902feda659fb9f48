import QtQuick
import QtQuick.Controls
import Velloria

// One group of a settings list: an optional header and its rows on a
// rounded ground. The list's fills are fixed, whatever the theme: clear, and
// the translucent whites; its texts follow the theme so that they read on
// either look.
Column {
    id: section
    objectName: "settingsSection"

    property string title: ""
    default property alias rows: rowColumn.data

    readonly property color groupColor: "#14FFFFFF"
    readonly property color dividerColor: "#1FFFFFFF"

    width: parent ? parent.width : 0
    spacing: 6

    Label {
        x: 32
        width: section.width - 64
        visible: section.title.length > 0
        text: section.title
        textFormat: Text.PlainText
        elide: Text.ElideRight
        font.pixelSize: 13
        color: Theme.colors.onSurfaceVariant
    }

    Rectangle {
        x: 16
        width: section.width - 32
        height: rowColumn.implicitHeight
        radius: 10
        color: section.groupColor
        border.width: 1
        border.color: section.dividerColor
        clip: true

        Column {
            id: rowColumn
            width: parent.width
        }
    }
}
