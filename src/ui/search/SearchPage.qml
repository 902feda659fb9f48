import QtQuick
import QtQuick.Controls
import Velloria

// What the library holds for a text: artists, albums and songs, with the
// search history while no text is searched. One scrolling list: the songs'
// rows are built as they scroll into view, below the sections.
RoutePage {
    id: page
    objectName: "searchPage"
    Accessible.role: Accessible.Pane
    Accessible.name: AppTexts.pick("搜索", "Search")

    readonly property alias model: searchModel
    readonly property alias source: list.source

    SearchPageModel {
        id: searchModel
        keyword: page.routeArgs.keyword !== undefined ? String(page.routeArgs.keyword) : ""
        source: list.source
        overlay: ModalOverlayNotifier
        // The sections above the songs change height with the results.
        onResultsReset: list.positionViewAtBeginning()
    }
    Component.onCompleted: searchModel.start()

    Component {
        id: batchBar
        MultiSelectActionBar {
            onClose: list.source.toggleMultiSelect()

            BatchActionButton {
                objectName: "searchBatchDownload"
                glyph: "\u2913"
                label: AppTexts.pick("下载", "Download")
                onClicked: PlaylistActions.downloadSelected(list.source)
            }
            BatchActionButton {
                objectName: "searchBatchDelete"
                glyph: "\u2716"
                label: AppTexts.pick("删除", "Delete")
                onClicked: PlaylistActions.deleteSelected(list.source)
            }
            BatchActionButton {
                objectName: "searchBatchAddToPlaylist"
                glyph: "\u271A"
                label: AppTexts.pick("添加到歌单", "Add to Playlist")
                onClicked: PlaylistActions.addSelectedToPlaylist(list.source)
            }
            BatchActionButton {
                objectName: "searchBatchRemoveFromFavorites"
                glyph: "\u2661"
                label: AppTexts.pick("取消收藏", "Remove from Favorites")
                onClicked: PlaylistActions.removeSelectedFromFavorites(list.source)
            }
        }
    }

    PageScaffold {
        anchors.fill: parent
        title: Component {
            Row {
                id: titleRow
                Label {
                    id: titleLead
                    height: 44
                    verticalAlignment: Text.AlignVCenter
                    text: AppTexts.pick("搜索", "Search") + ": "
                    font.pixelSize: 16
                    font.weight: Font.DemiBold
                    color: Theme.onAppBar
                }
                Label {
                    objectName: "searchKeyword"
                    height: 44
                    width: Math.min(implicitWidth, Math.max(0, titleRow.parent.width - titleLead.width))
                    verticalAlignment: Text.AlignVCenter
                    text: searchModel.keyword
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    font.pixelSize: 16
                    font.weight: Font.DemiBold
                    color: Theme.colors.primary
                }
            }
        }

        SongSourceView {
            id: list
            objectName: "searchSongList"
            anchors.fill: parent
            anchors.leftMargin: 12
            anchors.rightMargin: 12
            headerPositioning: ListView.InlineHeader
            bar: batchBar
            header: SearchResultsHeader {
                width: list.width
                model: searchModel
                source: list.source
                onToggleMultiSelect: {
                    list.forceActiveFocus()
                    list.source.toggleMultiSelect(batchBar)
                }
            }
            footer: ListEndFooter {
                width: list.width
                visible: searchModel.hasSongs
                height: visible ? implicitHeight : 0
                aboveBar: !list.source.multiSelect
            }
        }
    }
}
