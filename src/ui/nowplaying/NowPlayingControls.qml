import QtQuick
import Velloria

// The body of the now-playing page: the tab pages (suggestions, the album
// disc, the lyric panel) and the control column (title, lyric line,
// progress, control row), arranged by the window's orientation and size.
Item {
    id: body
    objectName: "nowPlayingControls"
    required property NowPlayingModel model
    property NowPlayingSuggestions suggestions: null
    property bool large: ScreenLayoutNotifier.large
    property bool landscape: ScreenLayoutNotifier.landscape
    // Opens the play queue.
    property var openQueue: null
    // The window's right safe-area inset, kept clear in landscape.
    property real rightInset: 0
    readonly property alias arrangement: arrangement
    readonly property alias controls: controlsState
    readonly property alias bar: barState
    readonly property TabController tabs: model.tabController

    PlayerBarModel {
        id: barState
        inShell: false
    }
    NowPlayingControlsModel {
        id: controlsState
    }
    NowPlayingArrangement {
        id: arrangement
        large: body.large
        landscape: body.landscape
        bodyHeight: body.height
        rowWidth: body.landscape ? body.width / 2 - body.rightInset : body.width
        tabCount: body.tabs.length
    }

    Component {
        id: suggestionPage
        NowPlayingSuggestionList {
            suggestions: body.suggestions
        }
    }
    Component {
        id: discPage
        AlbumDiscView {
            cover: controlsState.discSource
            cardCover: controlsState.cardSource
            square: controlsState.squareCover
            discRotation: body.model.discRotation
            // The large portrait page holds the lyric below the disc.
            below: body.large && !body.landscape ? discLyric : null
        }
    }
    Component {
        id: discLyric
        Item {
            implicitHeight: 24 + 300
            Loader {
                y: 24
                width: parent.width
                height: 300
                sourceComponent: portraitLyricPage
            }
        }
    }
    Component {
        id: lyricPage
        LyricPanel {
            lyricPair: controlsState.lyricPair
            accent: controlsState.lyricColor
            adjuster: body.model.offsetAdjuster
            landscape: body.landscape
            // No tab swiping while the volume bar is dragged.
            Component.onCompleted: onVolumeDrag = dragging => body.model.setTabSwipeFromDrag(dragging)
        }
    }
    Component {
        id: portraitLyricPage
        LyricPanel {
            lyricPair: controlsState.lyricPair
            accent: controlsState.lyricColor
            adjuster: body.model.offsetAdjuster
            landscape: false
            Component.onCompleted: onVolumeDrag = dragging => body.model.setTabSwipeFromDrag(dragging)
        }
    }

    // The tab pages, side by side; the tab controller and a swipe move them.
    ListView {
        id: tabView
        objectName: "nowPlayingTabPages"
        x: body.landscape ? body.width / 2 : 0
        width: body.landscape ? body.width / 2 : body.width
        height: body.landscape ? body.height : body.height - column.height
        orientation: ListView.Horizontal
        snapMode: ListView.SnapOneItem
        highlightRangeMode: ListView.StrictlyEnforceRange
        highlightMoveDuration: 300
        preferredHighlightBegin: 0
        preferredHighlightEnd: width
        boundsBehavior: Flickable.StopAtBounds
        interactive: body.model.tabSwipeEnabled
        clip: true
        // Every page stays built, as a tab switch shows it current.
        cacheBuffer: width * 3
        model: arrangement.tabs
        // A swipe selects the tab; the header's tabs move the pages.
        onMovementEnded: body.tabs.index = currentIndex
        onCountChanged: showTab(false)
        onModelChanged: showTab(false)
        Component.onCompleted: showTab(false)

        function showTab(animated) {
            if (count === 0)
                return
            const index = Math.min(body.tabs.index, count - 1)
            if (!animated)
                positionViewAtIndex(index, ListView.Beginning)
            currentIndex = index
        }

        Connections {
            target: body.tabs
            function onIndexChanged() { tabView.showTab(true) }
        }

        delegate: Loader {
            required property string modelData
            objectName: "tabPage_" + modelData
            width: tabView.width
            height: tabView.height
            sourceComponent: modelData === "recommend" ? suggestionPage
                           : modelData === "songs" ? discPage : lyricPage
        }
    }

    // The large landscape page: the disc above the column, when it fits.
    Loader {
        objectName: "leftDisc"
        active: arrangement.leftDisc
        width: body.width / 2
        height: arrangement.discHeight
        sourceComponent: discPage
    }

    Item {
        id: columnArea
        readonly property bool besideDisc: arrangement.leftDisc
        x: 0
        y: body.landscape ? (besideDisc ? arrangement.discHeight : 0) : body.height - column.height
        width: body.landscape ? body.width / 2 - body.rightInset : body.width
        height: body.landscape ? body.height - y : column.height

        Column {
            id: column
            objectName: "nowPlayingColumn"
            width: parent.width
            // Centred in the lying page's half; the standing page fits it exactly.
            y: body.landscape ? Math.round((parent.height - height) / 2) : 0

            NowPlayingTitle {
                width: parent.width
                visible: arrangement.showTitle
                bar: barState
                controls: controlsState
            }
            NowPlayingLyricLine {
                width: parent.width
                visible: arrangement.showLyricLine
                controls: controlsState
                tabs: body.tabs
            }
            NowPlayingProgress {
                width: parent.width
                visible: arrangement.showProgress
                bar: barState
                controls: controlsState
            }
            NowPlayingControlRow {
                width: parent.width
                wide: arrangement.wideRow
                bar: barState
                controls: controlsState
                openQueue: body.openQueue
            }
        }
    }
}
