import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velloria

// One row of the sidebar: an entry with its icon (and the download badge), a
// grey section label (the library's with the status button), the playlists
// group with its menu button, or a playlist.
Item {
    id: row
    objectName: "sidebarEntry" + sidebarIndex
    required property int sidebarIndex
    required property string label
    required property string kind
    required property string icon
    required property string badge
    property int selectedIndex: 0
    property color iconColor: "grey"
    property string statusText
    property var menuItems: []
    signal chosen(int index)
    signal statusPressed()
    signal menuItemChosen(int action)

    readonly property bool selectable: kind === "entry" || kind === "playlist"
    // Index 1 is what a route outside the sidebar maps to: it highlights nothing.
    readonly property bool selected: selectable && sidebarIndex === selectedIndex
                                     && selectedIndex !== 1
    height: kind === "section" || kind === "group" ? 30 : 34

    Rectangle {
        anchors.fill: parent
        anchors.leftMargin: 8
        anchors.rightMargin: 8
        anchors.topMargin: 1
        anchors.bottomMargin: 1
        radius: 6
        color: row.selected ? Theme.colors.primary
                            : (hover.hovered && row.selectable ? Qt.rgba(Theme.colors.onSurface.r,
                                   Theme.colors.onSurface.g, Theme.colors.onSurface.b, 0.06)
                                                               : "transparent")
    }

    HoverHandler { id: hover }

    TapHandler {
        enabled: row.selectable
        onTapped: row.chosen(row.sidebarIndex)
    }

    Accessible.role: row.selectable ? Accessible.Button : Accessible.StaticText
    Accessible.name: row.label
    Accessible.onPressAction: if (row.selectable) row.chosen(row.sidebarIndex)

    RowLayout {
        id: line
        anchors.verticalCenter: parent.verticalCenter
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.leftMargin: row.kind === "playlist" ? 40 : (row.kind === "entry" ? 18 : 16)
        anchors.rightMargin: 14
        spacing: 8

        SidebarIcon {
            visible: row.kind === "entry"
            name: row.icon
            color: row.selected ? Theme.colors.onPrimary : Theme.colors.primary
        }

        Label {
            id: labelText
            Layout.fillWidth: true
            // A section's own name stays whole beside its button.
            Layout.minimumWidth: row.kind === "section" ? implicitWidth : 0
            text: row.label
            textFormat: Text.PlainText
            elide: Text.ElideRight
            font.pixelSize: row.kind === "section" || row.kind === "group" ? 12 : 14
            font.weight: row.kind === "group" ? Font.DemiBold : Font.Normal
            color: row.selected ? Theme.colors.onPrimary
                                : (row.kind === "section" || row.kind === "group"
                                   ? Theme.colors.outline : Theme.colors.onSurface)
        }

        // The download badge.
        Rectangle {
            visible: row.badge !== ""
            Layout.preferredWidth: 24
            Layout.preferredHeight: 24
            radius: 12
            color: Qt.rgba(Theme.colors.secondary.r, Theme.colors.secondary.g,
                           Theme.colors.secondary.b, 0.5)

            Text {
                anchors.centerIn: parent
                text: row.badge
                textFormat: Text.PlainText
                font.pixelSize: 12
                color: Theme.colors.onSecondary
            }
        }

        // The status button of the library's label: the line and the scan status.
        ToolButton {
            id: status
            objectName: "sidebarStatusButton"
            visible: row.kind === "section" && row.sidebarIndex === 1
            Layout.preferredHeight: 24
            Layout.maximumWidth: Math.max(0, line.width - labelText.implicitWidth - line.spacing)
            flat: true
            padding: 2
            font.pixelSize: 10
            contentItem: Row {
                spacing: 3
                SidebarIcon {
                    anchors.verticalCenter: parent.verticalCenter
                    name: "status"
                    size: 11
                    color: row.iconColor
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    width: Math.min(implicitWidth, status.availableWidth - 14)
                    elide: Text.ElideRight
                    text: row.statusText
                    textFormat: Text.PlainText
                    font.pixelSize: 10
                    color: row.iconColor
                }
            }
            Accessible.name: row.statusText
            onClicked: row.statusPressed()
        }

        // The playlists menu.
        ToolButton {
            id: menuButton
            objectName: "sidebarPlaylistMenuButton"
            visible: row.kind === "group"
            Layout.preferredWidth: 24
            Layout.preferredHeight: 24
            flat: true
            padding: 0
            contentItem: SidebarIcon {
                name: "more"
                size: 14
                color: row.iconColor
            }
            Accessible.name: AppTexts.pick("歌单菜单", "Playlist menu")
            onClicked: menu.popup(menuButton, 0, menuButton.height)

            Menu {
                id: menu
                Repeater {
                    model: row.menuItems
                    MenuItem {
                        required property var modelData
                        text: modelData.label
                        onTriggered: row.menuItemChosen(modelData.action)
                    }
                }
            }
        }
    }
}
