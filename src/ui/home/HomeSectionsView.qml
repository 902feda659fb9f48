import QtQuick
import QtQuick.Controls
import Velloria

// The home sections in one scrolling list: the toolbar (when given), the
// search entry or a 16-pixel gap, Recently Added, Suggestions, Recently
// Played, Frequently Played, Random Albums and the list's end. Sections
// without items are left out, except Recently Added, which says "No Data"
// once loaded and shows a busy mark until then.
// With `refreshable`, pulling the list down draws a new suggestion batch.
Item {
    id: view
    objectName: "homeSectionsView"

    property bool refreshable: false
    property bool showSearchEntry: false
    property Component toolbar: null
    readonly property alias model: sectionsModel

    HomeSectionsModel {
        id: sectionsModel
        objectName: "homeSectionsModel"
        availableWidth: list.width - 32
        refreshable: view.refreshable
    }

    Flickable {
        id: list
        objectName: "homeSectionsList"
        anchors.fill: parent
        contentWidth: width
        contentHeight: column.height
        boundsBehavior: view.refreshable ? Flickable.DragOverBounds : Flickable.StopAtBounds
        clip: true
        ScrollBar.vertical: ScrollBar {}

        // Pulled far enough and let go: a refresh.
        readonly property bool pulledFar: contentY < -64
        onDraggingChanged: {
            if (!dragging && pulledFar && view.refreshable)
                sectionsModel.refresh()
        }

        Column {
            id: column
            width: list.width

            Loader {
                width: parent.width
                active: view.toolbar !== null
                sourceComponent: view.toolbar
            }

            Item {
                width: parent.width
                height: view.showSearchEntry ? 56 : 16

                Rectangle {
                    objectName: "homeSearchEntry"
                    visible: view.showSearchEntry
                    anchors.centerIn: parent
                    width: parent.width - 32
                    height: 40
                    radius: 20
                    color: Theme.colors.surfaceVariant
                    Accessible.role: Accessible.Button
                    Accessible.name: AppTexts.pick("搜索", "Search")

                    Row {
                        anchors.left: parent.left
                        anchors.leftMargin: 16
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 8
                        Text {
                            text: "\u2315"
                            font.pixelSize: 18
                            color: Theme.colors.onSurfaceVariant
                        }
                        Text {
                            text: AppTexts.pick("搜索", "Search")
                            font.pixelSize: 14
                            color: Theme.colors.onSurfaceVariant
                        }
                    }

                    TapHandler { onTapped: sectionsModel.openSearch() }
                }
            }

            HomeCardSection {
                objectName: "sectionRecentAlbums"
                width: parent.width
                title: AppTexts.pick("最新专辑", "Recently Added")
                items: sectionsModel.recentAlbums
                showEmptyText: true
                loading: !sectionsModel.recentAlbumsLoaded
                onTapped: index => sectionsModel.openAlbum("recentAlbums", index)
            }

            HomeSuggestionGrid {
                objectName: "sectionSuggestions"
                width: parent.width
                visible: sectionsModel.suggestions.length > 0
                columns: sectionsModel.suggestionColumns
                items: sectionsModel.suggestions
                onMore: sectionsModel.openSuggestions()
                onTapped: index => sectionsModel.playFrom("suggestions", index)
            }

            HomeCardSection {
                objectName: "sectionRecentlyPlayed"
                width: parent.width
                visible: items.length > 0
                title: AppTexts.pick("最近播放", "Recently Played")
                items: sectionsModel.recentlyPlayed
                onTapped: index => sectionsModel.songMode
                          ? sectionsModel.playFrom("recentlyPlayed", index)
                          : sectionsModel.openAlbum("recentlyPlayed", index)
            }

            HomeCardSection {
                objectName: "sectionMostPlayed"
                width: parent.width
                visible: items.length > 0
                title: AppTexts.pick("最常播放", "Frequently Played")
                items: sectionsModel.mostPlayed
                onTapped: index => sectionsModel.songMode
                          ? sectionsModel.playFrom("mostPlayed", index)
                          : sectionsModel.openAlbum("mostPlayed", index)
            }

            HomeCardSection {
                objectName: "sectionRandomAlbums"
                width: parent.width
                visible: items.length > 0
                title: AppTexts.pick("随机专辑", "Random Albums")
                items: sectionsModel.randomAlbums
                onTapped: index => sectionsModel.openAlbum("randomAlbums", index)
            }

            // The list's end means nothing before the sections have loaded.
            ListEndFooter {
                width: parent.width
                aboveBar: true
                opacity: sectionsModel.recentAlbumsLoaded ? 1 : 0
            }
        }
    }

    BusyIndicator {
        objectName: "homeRefreshIndicator"
        anchors.horizontalCenter: parent.horizontalCenter
        y: 8
        width: 32
        height: 32
        visible: view.refreshable && (sectionsModel.refreshing || list.pulledFar)
        running: visible
    }
}
