import QtQuick
import QtQuick.Controls
import Velloria

// One row of a settings list: the title, an optional value at the right, an
// optional description under it, and a chevron when it leads to another page.
// A row with an action takes taps and keyboard focus.
AbstractButton {
    id: row
    objectName: "settingsRow"

    property string title: ""
    property string value: ""
    property string description: ""
    // The description as styled text of the page's own, with links.
    property bool richDescription: false
    property bool navigation: false
    property bool tappable: true
    property bool lastRow: false
    // Controls shown at the right end, after the value (a switch).
    property alias accessory: trailing.data
    signal linkActivated(string link)

    width: parent ? parent.width : 0
    implicitHeight: Math.max(48, texts.implicitHeight + 24)
    focusPolicy: tappable ? Qt.StrongFocus : Qt.NoFocus
    hoverEnabled: tappable
    Accessible.role: navigation ? Accessible.Link : Accessible.Button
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
            color: "#1FFFFFFF"
        }
    }

    contentItem: Item {
        Column {
            id: texts
            anchors.left: parent.left
            anchors.leftMargin: 16
            anchors.right: trailing.left
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            spacing: 2

            Label {
                width: parent.width
                text: row.title
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font.pixelSize: 15
                color: Theme.colors.onSurface
            }
            Label {
                width: parent.width
                visible: row.description.length > 0
                text: row.description
                textFormat: row.richDescription ? Text.StyledText : Text.PlainText
                wrapMode: Text.Wrap
                font.pixelSize: 12
                color: Theme.colors.onSurfaceVariant
                linkColor: Theme.colors.primary
                onLinkActivated: link => row.linkActivated(link)

                HoverHandler {
                    enabled: row.richDescription
                    cursorShape: parent.hoveredLink.length > 0 ? Qt.PointingHandCursor
                                                               : Qt.ArrowCursor
                }
            }
        }

        Row {
            id: trailing
            anchors.right: parent.right
            anchors.rightMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            spacing: 6

            Label {
                objectName: "settingsRowValue"
                anchors.verticalCenter: parent.verticalCenter
                visible: row.value.length > 0
                text: row.value
                textFormat: Text.PlainText
                font.pixelSize: 14
                color: Theme.colors.onSurfaceVariant
            }
            Label {
                anchors.verticalCenter: parent.verticalCenter
                visible: row.navigation
                text: "\u203A"
                font.pixelSize: 22
                color: Theme.colors.onSurfaceVariant
            }
        }
    }
}
