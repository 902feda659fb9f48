import QtQuick
import Velloria

// The pinned header of a scrolling page: `expandedHeight` at the top of the
// page, shrinking to `collapsedHeight` as the page scrolls by
// `shrinkOffset`. The content fills it and reads `expandRatio`; the two
// action rows sit over the top bar.
Item {
    id: header
    objectName: "collapsingHeader"

    property real collapsedHeight: 0
    property real expandedHeight: 0
    property real topInset: 0
    property real shrinkOffset: 0
    property color background: Theme.colors.surface
    property Component content: null
    property Component leadingActions: null
    property Component trailingActions: null
    readonly property real progress: HeaderRules.collapseProgress(shrinkOffset, collapsedHeight,
                                                                  expandedHeight)
    readonly property real expandRatio: 1 - progress
    readonly property real maxExtent: topInset + Math.max(expandedHeight, collapsedHeight, 0)
    readonly property real minExtent: topInset + collapsedHeight

    height: Math.max(minExtent, maxExtent - shrinkOffset)
    clip: true

    Rectangle {
        anchors.fill: parent
        color: header.background
    }

    Loader {
        anchors.fill: parent
        sourceComponent: header.content
    }

    Loader {
        anchors.left: parent.left
        anchors.top: parent.top
        anchors.topMargin: header.topInset
        height: header.collapsedHeight
        sourceComponent: header.leadingActions
    }

    Loader {
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.topMargin: header.topInset
        height: header.collapsedHeight
        sourceComponent: header.trailingActions
    }
}
