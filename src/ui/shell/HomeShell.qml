import QtQuick
import QtQuick.Controls
import Velloria

// The frame around the page of the current route, as layers from back to
// front: the default theme's background picture, the window (sidebar and the
// page area with the player bar along its bottom), the now-playing panel, and
// the login page while no server is configured.
Item {
    id: shell
    objectName: "homeShell"

    HomeShellState { id: shellState }
    // A standing window shows now playing as the "/now_playing" page.
    NowPlayingPageOpener {
        id: nowPlayingPage
        portrait: !ScreenLayoutNotifier.landscape
    }
    CurrentRouteNotifier { id: currentRoute }

    Connections {
        target: ThemeNotifier
        function onThemeChanged() { shellState.refresh() }
    }
    Connections {
        target: AppearanceNotifier
        function onChanged() { shellState.refresh() }
    }

    // The task panel, in the modal overlay with its default placement.
    function openTaskPanel() {
        ModalOverlayNotifier.show(taskPanel, {})
    }

    Component {
        id: taskPanel
        BackgroundTaskPanel {}
    }

    // The play queue, from the queue button of either player bar.
    function openPlayQueue() {
        ModalOverlayNotifier.show(playQueueSheet, {})
    }

    Component {
        id: playQueueSheet
        PlayQueueSheet {}
    }

    // 1. The default theme's picture, beside the sidebar.
    BackgroundPicture {
        objectName: "homeBackground"
        x: sidebar.visible ? sidebar.width : 0
        width: parent.width - x
        height: parent.height
        visible: shellState.showBackground
        source: shellState.showBackground ? shellState.backgroundSource : ""
        blur: shellState.backgroundBlur
    }

    // 2. The window: the sidebar and the page area.
    Sidebar {
        id: sidebar
        width: 200
        height: parent.height
        visible: shell.width >= 556
        currentRoute: currentRoute
        onOpenTaskPanel: shell.openTaskPanel()
    }

    Item {
        id: pageArea
        objectName: "pageArea"
        anchors.left: sidebar.visible ? sidebar.right : parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.bottom: parent.bottom

        RouterView {
            id: routerView
            anchors.fill: parent
        }

        // The player bar's place, pinned across the bottom of the page area.
        Item {
            id: playerBarSlot
            objectName: "playerBarSlot"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: childrenRect.height
            // The now-playing page has controls of its own.
            visible: !nowPlayingPage.pageShown

            PlayerBar {
                width: parent.width
                inShell: true
                openQueue: shell.openPlayQueue
            }
        }
    }

    // 3. The now-playing panel's place, above the window; it slides in while
    // the now-playing flag is set.
    Item {
        id: nowPlayingPanelSlot
        objectName: "nowPlayingPanelSlot"
        anchors.fill: parent
        // Shown while it slides, not only while the flag is set.
        visible: nowPlayingPanel.shown > 0

        NowPlayingPanel {
            id: nowPlayingPanel
            inPlaceOfPage: nowPlayingPage.portrait || nowPlayingPage.pageShown
            anchors.fill: parent
            openQueue: shell.openPlayQueue
            openSongActions: songId => SongMenus.openSongActionMenu(songId, false)
        }
    }

    // 4. The login page over everything while a login is required; the
    // overlay, the dialogs and the toasts of the window stay above it.
    LoginOverlay {
        id: loginPageSlot
        anchors.fill: parent
    }
}
