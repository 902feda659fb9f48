import QtQuick
import QtQuick.Controls
import Velloria

// One list of songs as its route names it: every song, the local ones, the
// favourites, the suggestions, an album, a playlist or a folder. Above the
// list the header (cover, title, subtitle, an album's rating), the search
// field with the filter menu and a folder's sub-folders.
RoutePage {
    id: page
    objectName: "songListPage"
    Accessible.role: Accessible.Pane
    Accessible.name: pageModel.headerTitle

    SongListPageModel {
        id: pageModel
        homeData: HomeDataNotifier
        source: list.source
        onSheetRequested: sheet => ModalOverlayNotifier.show(sheet === "rating" ? ratingSheet
                                                                                : decadeSheet, {})
    }

    SongListMenuModel {
        id: menuModel
        objectName: "songListMenuModel"
        page: pageModel
        onClosePageRequested: if (AppRouter.canPop()) AppRouter.pop()
    }

    Component.onCompleted: pageModel.routeArgs = page.routeArgs

    Component {
        id: ratingSheet
        FilterSheet {
            title: AppTexts.pick("按评分筛选", "Filter by Rating")
            rows: pageModel.ratingRows
            onChosen: value => pageModel.chooseStars(value)
        }
    }
    Component {
        id: decadeSheet
        FilterSheet {
            title: AppTexts.pick("按年代筛选", "Filter by Decade")
            rows: pageModel.decadeRows
            onChosen: value => pageModel.chooseDecade(value)
        }
    }

    Component {
        id: batchBar
        MultiSelectActionBar {
            onClose: list.source.toggleMultiSelect()

            BatchActionButton {
                objectName: "batchDownload"
                glyph: "\u2913"
                label: AppTexts.pick("下载", "Download")
                onClicked: PlaylistActions.downloadSelected(list.source)
            }
            BatchActionButton {
                objectName: "batchDelete"
                glyph: "\u2716"
                label: AppTexts.pick("删除", "Delete")
                onClicked: PlaylistActions.deleteSelected(list.source)
            }
            BatchActionButton {
                objectName: "batchAddToPlaylist"
                glyph: "\u271A"
                label: AppTexts.pick("添加到歌单", "Add to Playlist")
                onClicked: PlaylistActions.addSelectedToPlaylist(list.source)
            }
            BatchActionButton {
                objectName: "batchRemoveFromPlaylist"
                visible: pageModel.type === "song_list"
                glyph: "\u2212"
                label: AppTexts.pick("从歌单移除", "Remove from Playlist")
                onClicked: PlaylistActions.removeSelectedFromPlaylist(list.source)
            }
            BatchActionButton {
                objectName: "batchRemoveFromFavorites"
                glyph: "\u2661"
                label: AppTexts.pick("取消收藏", "Remove from Favorites")
                onClicked: PlaylistActions.removeSelectedFromFavorites(list.source)
            }
        }
    }

    PageScaffold {
        id: scaffold
        anchors.fill: parent
        title: pageModel.toolbarTitle
        actions: [
            ToolbarButton {
                id: moreButton
                objectName: "songListMoreButton"
                glyph: "\u22EF"
                label: AppTexts.pick("更多", "More")
                // The list's actions are not offered while rows are being picked.
                onClicked: {
                    if (list.source.multiSelect)
                        return
                    menuModel.rebuild()
                    moreMenu.popup(moreButton, 0, moreButton.height)
                }

                SongListMenu {
                    id: moreMenu
                    menuModel: menuModel
                }
            }
        ]

        BottomClipper {
            anchors.fill: parent
            strip: Math.max(height, HeaderRules.songListClipStrip(page.Window.height, 0))

            CollapsingHeader {
                id: header
                objectName: "songListHeader"
                anchors.left: parent.left
                anchors.right: parent.right
                collapsedHeight: 0
                expandedHeight: 144
                shrinkOffset: pageModel.headerOffset
                background: "transparent"
                visible: pageModel.placeholderText === ""
                content: Item {
                    opacity: header.expandRatio
                    CoverImageView {
                        id: cover
                        objectName: "songListCover"
                        x: 16
                        y: 12
                        size: 120
                        radius: 8
                        fit: Image.PreserveAspectCrop
                        visible: !pageModel.cover.fallback && pageModel.cover.id !== undefined
                        coverKey: pageModel.cover
                    }
                    Image {
                        x: 16
                        y: 12
                        width: 120
                        height: 120
                        visible: pageModel.cover.fallback === true
                        source: "qrc:/Velloria/assets/images/album_disc.png"
                        sourceSize: Qt.size(240, 240)
                        fillMode: Image.PreserveAspectFit
                    }
                    Column {
                        x: 152
                        y: 24
                        width: parent.width - 168
                        spacing: 6
                        Label {
                            objectName: "songListTitle"
                            width: parent.width
                            text: pageModel.headerTitle
                            textFormat: Text.PlainText
                            font.pixelSize: 20
                            font.bold: true
                            elide: Text.ElideRight
                            maximumLineCount: 1
                            color: Theme.colors.onSurface
                        }
                        Label {
                            objectName: "songListSubtitle"
                            width: parent.width
                            text: pageModel.headerSubtitle
                            textFormat: Text.PlainText
                            font.pixelSize: 14
                            wrapMode: Text.Wrap
                            elide: Text.ElideRight
                            maximumLineCount: 2
                            color: "#9E9E9E"
                        }
                        RatingBar {
                            visible: pageModel.showRatingBar
                            value: pageModel.albumStars
                            halfStars: pageModel.halfStars
                            busy: pageModel.albumBusy
                            starSize: 22
                            onRated: stars => pageModel.rateAlbumStars(stars)
                        }
                    }
                }
            }

            Row {
                id: searchRow
                anchors.top: header.bottom
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.margins: 12
                height: 44
                spacing: 8
                visible: pageModel.placeholderText === ""

                TextField {
                    id: searchField
                    objectName: "songListSearch"
                    width: parent.width - filterButton.width - 8
                    height: 40
                    placeholderText: AppTexts.pick("搜索歌曲/专辑/歌手", "Search Song/Album/Artist")
                    leftPadding: 32
                    rightPadding: clearButton.visible ? 32 : 8
                    Accessible.name: placeholderText
                    onTextEdited: pageModel.searchInput = text
                    Text {
                        anchors.left: parent.left
                        anchors.leftMargin: 10
                        anchors.verticalCenter: parent.verticalCenter
                        text: "\u2315"
                        font.pixelSize: 16
                        color: "#9E9E9E"
                    }
                    ToolButton {
                        id: clearButton
                        objectName: "songListSearchClear"
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        visible: searchField.text !== ""
                        text: "\u2715"
                        Accessible.name: AppTexts.pick("清除", "Clear")
                        onClicked: {
                            searchField.clear()
                            pageModel.searchInput = ""
                        }
                    }
                }

                ToolbarButton {
                    id: filterButton
                    objectName: "songListFilterButton"
                    anchors.verticalCenter: parent.verticalCenter
                    glyph: pageModel.filterActive ? "\u25C6" : "\u25C7"
                    label: AppTexts.pick("筛选", "Filter")
                    onClicked: filterMenu.popup(filterButton, 0, filterButton.height)

                    Menu {
                        id: filterMenu
                        objectName: "songListFilterMenu"
                        Repeater {
                            model: pageModel.filterMenu
                            MenuItem {
                                required property var modelData
                                text: modelData.title
                                enabled: modelData.enabled
                                onTriggered: pageModel.chooseFilter(modelData.action)
                            }
                        }
                    }
                }
            }

            ListView {
                id: folderList
                objectName: "songListFolders"
                anchors.top: searchRow.bottom
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.leftMargin: 12
                anchors.rightMargin: 12
                height: Math.min(count * 42, parent.height * 0.35)
                clip: true
                interactive: contentHeight > height
                model: pageModel.folderRows
                reuseItems: true
                delegate: ItemDelegate {
                    required property var modelData
                    required property int index
                    objectName: "folderRow" + index
                    width: ListView.view.width
                    height: 42
                    Accessible.name: modelData.name
                    onClicked: {
                        const location = pageModel.folderLocation(index)
                        if (location !== "")
                            AppRouter.push(location)
                    }
                    contentItem: Row {
                        spacing: 12
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            text: "\u{1F4C1}"
                            font.pixelSize: 18
                            color: Theme.colors.onSurface
                        }
                        Label {
                            anchors.verticalCenter: parent.verticalCenter
                            width: folderList.width - 60
                            text: modelData.name
                            textFormat: Text.PlainText
                            font.pixelSize: 16
                            elide: Text.ElideRight
                            maximumLineCount: 1
                            color: Theme.colors.onSurface
                        }
                    }
                }
            }

            SongSourceView {
                id: list
                anchors.top: folderList.bottom
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                anchors.leftMargin: 12
                anchors.rightMargin: 12
                visible: pageModel.placeholderText === ""
                bar: batchBar
                customLocate: true
                // While "locate" scrolls the list.
                readonly property bool locating: locateAnimation.running
                showRemove: pageModel.type === "song_list"
                onRemoveRequested: songId => PlaylistActions.removeFromPlaylist(list.source, songId)
                // Every song of the list, however many the search and filter show.
                headerCount: list.source.total
                showLocate: list.source.key !== "" && list.source.queueSource
                            && pageModel.pageKey === list.source.key
                onContentYChanged: pageModel.listScrolled(contentY - originY)
                footer: Item {
                    width: list.width
                    height: footerBox.height
                    Item {
                        id: footerBox
                        width: parent.width
                        height: endFooter.visible ? endFooter.implicitHeight : 160
                        BusyIndicator {
                            anchors.centerIn: parent
                            visible: pageModel.loading && list.count === 0
                            running: visible
                        }
                        ListEndFooter {
                            id: endFooter
                            width: parent.width
                            aboveBar: true
                            visible: !pageModel.loading && (list.count > 0 || folderList.count > 0)
                        }
                        EmptyPlaceholder {
                            anchors.centerIn: parent
                            visible: !pageModel.loading && list.count === 0 && folderList.count === 0
                        }
                    }
                }
                onLocateRequested: {
                    const target = pageModel.locate()
                    if (target)
                        locateAnimation.scrollTo(target.list)
                }
            }

            NumberAnimation {
                id: locateAnimation
                target: list
                property: "contentY"
                duration: 300
                easing.type: Easing.Bezier
                easing.bezierCurve: [0, 0, 0.58, 1, 1, 1]
                // Not named start: that is the animation's own method, which
                // a function of the same name does not replace.
                function scrollTo(y) {
                    locateAnimation.from = list.contentY
                    locateAnimation.to = Math.min(y + list.originY,
                                                  Math.max(list.originY, list.contentHeight - list.height + list.originY))
                    locateAnimation.restart()
                }
            }

            Column {
                objectName: "songListPlaceholder"
                anchors.centerIn: parent
                visible: pageModel.placeholderText !== ""
                spacing: 12
                EmptyPlaceholder {
                    anchors.horizontalCenter: parent.horizontalCenter
                }
                Label {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: pageModel.placeholderText
                    textFormat: Text.PlainText
                    font.pixelSize: 15
                    color: Theme.colors.onSurface
                }
            }
        }
    }
}
