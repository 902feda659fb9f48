import QtQuick
import Velloria

// The page of "/now_playing": the blurred cover behind a header with the
// close button and the tabs, and the page body with the tab pages and the
// playback controls. Its model, and the screen wake it holds on the lyrics
// tab, end with the page.
RoutePage {
    id: page
    objectName: "nowPlayingPage"
    property bool large: ScreenLayoutNotifier.large
    property bool landscape: ScreenLayoutNotifier.landscape
    readonly property alias model: pageState
    readonly property alias body: controls
    // Opens the play queue from the control row.
    property var openQueue: () => ModalOverlayNotifier.show(playQueueSheet, {})

    NowPlayingModel {
        id: pageState
        largeLayout: page.large
    }
    NowPlayingSuggestions {
        id: pageSuggestions
    }

    Component {
        id: playQueueSheet
        PlayQueueSheet {}
    }

    Rectangle {
        anchors.fill: parent
        color: "black"

        NowPlayingBackdrop {
            objectName: "nowPlayingPageBackdrop"
            anchors.fill: parent
            notifier: pageState.backdropImage
            fadeDuration: 500
        }

        Rectangle {
            anchors.fill: parent
            color: "black"
            opacity: Theme.dark ? 0.6 : 0.3
        }

        // Takes the pointer: nothing below the page reacts through it.
        MouseArea {
            anchors.fill: parent
            hoverEnabled: true
            acceptedButtons: Qt.AllButtons
        }

        NowPlayingTabView {
            id: header
            width: parent.width
            tabs: pageState.tabController
            landscape: page.landscape
            // Clearing the flag leaves the page (the shell sees to it); a
            // page shown again after the flag went leaves by itself.
            onClosed: wasOpen => {
                if (!wasOpen && AppRouter.location === "/now_playing" && AppRouter.canPop())
                    AppRouter.pop()
            }
        }

        NowPlayingControls {
            id: controls
            anchors.top: header.bottom
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            model: pageState
            suggestions: pageSuggestions
            large: page.large
            landscape: page.landscape
            openQueue: page.openQueue
        }
    }
}
