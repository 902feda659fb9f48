import QtQuick
import QtQuick.Controls
import Velloria

// One row of the song details: an optional icon, the title, and the value at
// the right, cut short when it does not fit. Rows with an action take taps.
AbstractButton {
    id: row

    property string title: ""
    property string value: ""
    property string glyph: ""
    property bool tappable: false
    property bool lastRow: false

    implicitHeight: 48
    enabled: true
    focusPolicy: tappable ? Qt.StrongFocus : Qt.NoFocus
    hoverEnabled: tappable
    Accessible.role: Accessible.Button
    Accessible.name: value.length > 0 ? title + ", " + value : title

    background: Rectangle {
        color: Qt.rgba(Theme.colors.onSurface.r, Theme.colors.onSurface.g,
                       Theme.colors.onSurface.b,
                       !row.tappable ? 0 : row.down ? 0.12 : row.hovered || row.visualFocus ? 0.06 : 0)
        Rectangle {
            visible: !row.lastRow
            anchors.bottom: parent.bottom
            x: 16
            width: parent.width - 16
            height: 1
            color: Qt.rgba(Theme.colors.onSurface.r, Theme.colors.onSurface.g,
                           Theme.colors.onSurface.b, 0.08)
        }
    }

    contentItem: Item {
        Label {
            id: glyphLabel
            anchors.left: parent.left
            anchors.leftMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            width: row.glyph.length > 0 ? 22 : 0
            visible: row.glyph.length > 0
            text: row.glyph
            font.pixelSize: 16
            color: Theme.colors.primary
        }
        Label {
            id: titleLabel
            anchors.left: glyphLabel.right
            anchors.leftMargin: row.glyph.length > 0 ? 8 : 0
            anchors.verticalCenter: parent.verticalCenter
            text: row.title
            font.pixelSize: 15
            color: Theme.colors.onSurface
        }
        Label {
            objectName: "songInfoValue"
            anchors.left: titleLabel.right
            anchors.leftMargin: 16
            anchors.right: parent.right
            anchors.rightMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            horizontalAlignment: Text.AlignRight
            text: row.value
            textFormat: Text.PlainText
            elide: Text.ElideMiddle
            maximumLineCount: 1
            font.pixelSize: 14
            color: Theme.colors.onSurfaceVariant
        }
    }
}
