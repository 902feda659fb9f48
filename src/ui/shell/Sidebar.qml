import QtQuick
import QtQuick.Controls
import Velloria

// The app's main navigation: the search field, the library entries and the
// playlists, the connection line, and the running background tasks at the
// bottom. The entry of the route on screen is highlighted.
Rectangle {
    id: sidebar
    objectName: "sidebar"
    property alias currentRoute: sidebarModel.currentRoute
    readonly property alias model: sidebarModel
    signal openTaskPanel()
    signal openServerStatus()

    // Translucent while the window is active, closer to opaque when it is not.
    color: Qt.rgba(Theme.colors.surfaceVariant.r, Theme.colors.surfaceVariant.g,
                   Theme.colors.surfaceVariant.b, Window.active ? 0.82 : 0.95)
    readonly property color iconColor: Theme.dark ? Qt.rgba(1, 1, 1, 0.6) : Qt.rgba(0, 0, 0, 0.54)

    SidebarModel {
        id: sidebarModel
        onServerStatusRequested: sidebar.openServerStatus()
    }

    SidebarSearchField {
        id: search
        anchors.top: parent.top
        anchors.topMargin: 51 - height - 6
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.leftMargin: 10
        anchors.rightMargin: 10
    }

    ListView {
        id: entries
        objectName: "sidebarEntries"
        anchors.top: parent.top
        anchors.topMargin: 51
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: tasks.top
        clip: true
        reuseItems: true
        boundsBehavior: Flickable.StopAtBounds
        model: sidebarModel
        ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }

        delegate: SidebarEntry {
            width: entries.width
            selectedIndex: sidebarModel.selectedIndex
            iconColor: sidebar.iconColor
            statusText: sidebarModel.statusText
            menuItems: sidebarModel.playlistMenuItems
            onChosen: index => sidebarModel.select(index)
            onStatusPressed: sidebarModel.serverStatusRequested()
            onMenuItemChosen: action => sidebarModel.runMenuAction(action)
        }
    }

    BackgroundTaskIndicator {
        id: tasks
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.leftMargin: 8
        anchors.rightMargin: 8
        anchors.bottomMargin: visible ? 8 : 0
        onOpenRequested: sidebar.openTaskPanel()
    }
}
