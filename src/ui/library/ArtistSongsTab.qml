import QtQuick
import QtQuick.Controls
import Velloria

// The artist's songs to play, with multi-select and its four batch actions.
Item {
    id: tab
    objectName: "artistSongsTab"
    required property ArtistDetailModel detail
    readonly property alias source: list.source

    ArtistSongsLoader {
        id: loader
        source: list.source
        artistId: tab.detail.artistId
        queryId: tab.detail.queryId
        artistName: tab.detail.name
    }
    Component.onCompleted: loader.load()

    Component {
        id: batchBar
        MultiSelectActionBar {
            onClose: list.source.toggleMultiSelect()

            BatchActionButton {
                objectName: "artistBatchDownload"
                glyph: "\u2913"
                label: AppTexts.pick("下载", "Download")
                onClicked: PlaylistActions.downloadSelected(list.source)
            }
            BatchActionButton {
                objectName: "artistBatchDelete"
                glyph: "\u2716"
                label: AppTexts.pick("删除", "Delete")
                onClicked: PlaylistActions.deleteSelected(list.source)
            }
            BatchActionButton {
                objectName: "artistBatchAddToPlaylist"
                glyph: "\u271A"
                label: AppTexts.pick("添加到歌单", "Add to Playlist")
                onClicked: PlaylistActions.addSelectedToPlaylist(list.source)
            }
            BatchActionButton {
                objectName: "artistBatchRemoveFromFavorites"
                glyph: "\u2661"
                label: AppTexts.pick("取消收藏", "Remove from Favorites")
                onClicked: PlaylistActions.removeSelectedFromFavorites(list.source)
            }
        }
    }

    SongSourceView {
        id: list
        objectName: "artistSongList"
        anchors.fill: parent
        anchors.leftMargin: 12
        anchors.rightMargin: 12
        visible: list.source.total > 0
        bar: batchBar
        footer: ListEndFooter {
            width: list.width
            aboveBar: true
        }
    }

    BusyIndicator {
        anchors.centerIn: parent
        visible: list.source.total === 0 && loader.loading
        running: visible
    }
    Label {
        objectName: "artistSongsEmpty"
        anchors.centerIn: parent
        visible: list.source.total === 0 && !loader.loading
        text: AppTexts.pick("暂无数据", "No Data")
        color: Theme.colors.onSurfaceVariant
    }
}
