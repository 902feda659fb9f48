import QtQuick
import QtQuick.Controls
import Velloria

// Every album of the library as a grid of cards: a search field and one
// filter narrow it, the sort menu orders it, a tap opens the album's songs.
// The grid grows by 60 cards as it is scrolled near its end.
RoutePage {
    id: page
    objectName: "albumsPage"
    Accessible.role: Accessible.Pane
    Accessible.name: AppTexts.pick("专辑", "Album")

    AlbumGridModel {
        id: albumModel
        objectName: "albumGridModel"
        onSheetRequested: sheet => ModalOverlayNotifier.show(sheet === "rating" ? ratingSheet
                                                             : sheet === "decade" ? decadeSheet
                                                                                  : albumTypeSheet, {})
    }
    Component.onCompleted: albumModel.reload()

    Component {
        id: ratingSheet
        FilterSheet {
            objectName: "albumRatingSheet"
            title: AppTexts.pick("按评分筛选", "Filter by Rating")
            rows: albumModel.ratingRows
            onChosen: value => albumModel.chooseStars(value)
        }
    }
    Component {
        id: decadeSheet
        FilterSheet {
            objectName: "albumDecadeSheet"
            title: AppTexts.pick("按年代筛选", "Filter by Decade")
            rows: albumModel.decadeRows
            onChosen: value => albumModel.chooseDecade(value)
        }
    }
    Component {
        id: albumTypeSheet
        FilterSheet {
            objectName: "albumTypeSheet"
            title: AppTexts.pick("按专辑类型筛选", "Filter by Album Type")
            rows: albumModel.albumTypeRows
            onChosen: value => albumModel.chooseAlbumType(value)
        }
    }

    PageScaffold {
        anchors.fill: parent
        title: AppTexts.pick("专辑", "Album")
        actions: [
            ToolbarButton {
                id: sortButton
                objectName: "albumSortButton"
                glyph: "\u21C5"
                label: AppTexts.pick("排序方式", "Sort Method")
                onClicked: sortMenu.popup(sortButton, 0, sortButton.height)

                AlbumSortMenu {
                    id: sortMenu
                    albums: albumModel
                }
            }
        ]

        Row {
            id: searchRow
            anchors.top: parent.top
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.margins: 12
            height: 44
            spacing: 8

            TextField {
                id: searchField
                objectName: "albumSearch"
                width: parent.width - filterButton.width - 8
                height: 40
                placeholderText: AppTexts.pick("搜索专辑/歌手", "Search Album/Artist")
                leftPadding: 32
                rightPadding: clearButton.visible ? 32 : 8
                Accessible.name: placeholderText
                onTextChanged: albumModel.searchText = text
                Text {
                    anchors.left: parent.left
                    anchors.leftMargin: 10
                    anchors.verticalCenter: parent.verticalCenter
                    text: "\u2315"
                    font.pixelSize: 16
                    color: Theme.colors.onSurfaceVariant
                }
                ToolButton {
                    id: clearButton
                    objectName: "albumSearchClear"
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    visible: searchField.text !== ""
                    text: "\u2715"
                    Accessible.name: AppTexts.pick("清除", "Clear")
                    onClicked: searchField.clear()
                }
            }

            ToolbarButton {
                id: filterButton
                objectName: "albumFilterButton"
                anchors.verticalCenter: parent.verticalCenter
                // A filled funnel while a filter narrows the grid.
                glyph: albumModel.filterActive ? "\u25BC" : "\u25BD"
                label: AppTexts.pick("筛选", "Filter")
                onClicked: filterMenu.popup(filterButton, 0, filterButton.height)

                Menu {
                    id: filterMenu
                    objectName: "albumFilterMenu"
                    Repeater {
                        model: albumModel.filterMenu
                        MenuItem {
                            required property var modelData
                            text: modelData.title
                            enabled: modelData.enabled
                            onTriggered: albumModel.chooseFilter(modelData.action)
                        }
                    }
                }
            }
        }

        GridView {
            id: grid
            objectName: "albumGrid"
            anchors.top: searchRow.bottom
            anchors.topMargin: 8
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.leftMargin: 16
            visible: albumModel.count > 0
            clip: true
            reuseItems: true
            boundsBehavior: Flickable.StopAtBounds
            model: albumModel
            // Each cell carries the 16 between columns and the 8 between rows.
            cellWidth: AlbumGridRules.cellWidth(page.width) + 16
            cellHeight: AlbumGridRules.cellHeight(page.width) + 8
            ScrollBar.vertical: ScrollBar {}
            Accessible.role: Accessible.List
            Accessible.name: AppTexts.pick("专辑", "Album")
            onContentYChanged: albumModel.scrolled(contentHeight - height - (contentY - originY))

            delegate: AbstractButton {
                id: cell
                required property int index
                required property string title
                required property string subtitle
                required property var coverKey
                objectName: "album" + index
                width: AlbumGridRules.cellWidth(page.width)
                height: AlbumGridRules.cellHeight(page.width)
                Accessible.name: title
                onClicked: {
                    const location = albumModel.albumLocation(index)
                    if (location !== "")
                        AppRouter.push(location)
                }
                // The card is made off the frame that makes the cell, so a
                // first screen of cells is built over a few frames rather
                // than holding the loop for all of them at once.
                contentItem: Item {
                    // The cover's square stands in until the card is made, so
                    // the grid never shows as empty while it fills.
                    Rectangle {
                        visible: card.status !== Loader.Ready
                        width: cell.width
                        height: cell.width
                        radius: 5
                        color: "#E0E0E0"
                    }
                    Loader {
                        id: card
                        asynchronous: true
                        sourceComponent: CoverCard {
                            objectName: "albumCard"
                            width: cell.width
                            radius: 5
                            coverKey: cell.coverKey
                            title: cell.title
                            subtitle: cell.subtitle
                        }
                    }
                }
                background: null
            }
            footer: ListEndFooter {
                width: grid.width - 16
                aboveBar: true
            }
        }

        BusyIndicator {
            anchors.centerIn: parent
            visible: albumModel.count === 0 && albumModel.loading
            running: visible
        }
        Label {
            objectName: "albumsEmpty"
            anchors.centerIn: parent
            visible: albumModel.count === 0 && !albumModel.loading
            text: AppTexts.pick("暂无数据", "No Data")
            color: Theme.colors.onSurfaceVariant
        }
    }
}
