import QtQuick
import Velloria

// The playing song's title and artist (or its lyric line) while the pointer
// is not over the title area: one page per queue position, moved by the
// song changes only.
Item {
    id: carousel
    objectName: "idleTitleCarousel"
    property bool dark: Theme.dark
    readonly property alias model: carouselState
    readonly property alias currentPage: pager.currentIndex

    IdleTitleCarouselModel {
        id: carouselState
        onJumpRequested: page => {
            pager.currentIndex = page
            pager.positionViewAtIndex(page, ListView.Beginning)
        }
    }

    ListView {
        id: pager
        objectName: "carouselPager"
        anchors.fill: parent
        orientation: ListView.Horizontal
        interactive: false
        clip: true
        reuseItems: true
        snapMode: ListView.SnapOneItem
        highlightRangeMode: ListView.StrictlyEnforceRange
        highlightMoveDuration: 0
        model: carouselState.pageCount
        // A new page count resets the view: back to the page it showed.
        onCountChanged: {
            if (count > carouselState.shownPosition) {
                currentIndex = carouselState.shownPosition
                positionViewAtIndex(carouselState.shownPosition, ListView.Beginning)
            }
        }
        // Only a movement the user made turns the page to another song; the
        // jumps above never do.
        onMovementEnded: carouselState.pageChanged(indexAt(contentX + width / 2, height / 2))

        delegate: TitleLinesView {
            required property int index
            readonly property var lines: {
                carouselState.revision
                return carouselState.linesFor(index)
            }
            width: pager.width
            height: pager.height
            dark: carousel.dark
            title: lines.title
            subtitle: lines.subtitle
            subtitleOnTop: lines.subtitleOnTop
        }
    }
}
