import QtQuick
import QtQuick.Controls
import Velloria

// The part of the search page above the songs: the history chips, the busy
// or "No Data" box, the artist and album rows, and the songs' heading with
// multi-select and "Select All".
Column {
    id: header
    objectName: "searchResultsHeader"

    required property SearchPageModel model
    required property SongSourceModel source
    signal toggleMultiSelect()

    readonly property color plainText: Theme.dark ? "white" : "black"

    spacing: 0
    bottomPadding: 4

    // Search history.
    Column {
        objectName: "searchHistory"
        width: parent.width
        visible: header.model.showHistory
        spacing: 10
        topPadding: 10
        bottomPadding: 10

        Item {
            width: parent.width
            height: 30
            Label {
                anchors.left: parent.left
                anchors.verticalCenter: parent.verticalCenter
                text: AppTexts.pick("搜索历史", "Search History")
                font.pixelSize: 16
                font.bold: true
                color: Theme.colors.onSurface
            }
            Button {
                objectName: "clearSearchHistory"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                flat: true
                text: AppTexts.pick("清空", "Clear")
                font.pixelSize: 14
                opacity: 0.6
                Accessible.name: text
                onClicked: header.model.clearHistory()
            }
        }

        Flow {
            width: parent.width
            spacing: 10

            Repeater {
                model: header.model.history
                delegate: AbstractButton {
                    id: chip
                    required property string modelData
                    required property int index
                    objectName: "historyChip" + index
                    width: Math.min(chipText.implicitWidth + 24, header.width)
                    height: 30
                    Accessible.name: modelData
                    background: Rectangle {
                        radius: 15
                        color: Qt.rgba(Theme.colors.onSurface.r, Theme.colors.onSurface.g,
                                       Theme.colors.onSurface.b, chip.hovered ? 0.12 : 0.07)
                    }
                    contentItem: Label {
                        id: chipText
                        text: chip.modelData
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                        font.pixelSize: 14
                        color: Theme.colors.onSurface
                    }
                    onClicked: {
                        chip.forceActiveFocus()
                        header.model.searchHistoryEntry(index)
                    }
                    onPressAndHold: header.model.removeHistoryEntry(index)
                }
            }
        }
    }

    // Status.
    Item {
        width: parent.width
        height: 200
        // The first rows of a long list show while the rest is read.
        visible: (header.model.searching && !header.model.hasSongs) || header.model.noData
        BusyIndicator {
            objectName: "searchBusy"
            anchors.centerIn: parent
            visible: header.model.searching && !header.model.hasSongs
            running: visible
        }
        Label {
            objectName: "searchNoData"
            anchors.centerIn: parent
            visible: header.model.noData
            text: AppTexts.pick("暂无数据", "No Data")
            color: Theme.colors.onSurfaceVariant
            font.pixelSize: 14
        }
    }

    // Artists.
    SearchCardRow {
        objectName: "searchArtists"
        width: parent.width
        visible: header.model.artists.length > 0
        title: AppTexts.pick("歌手", "Artists")
        items: header.model.artists
        rowHeight: 120
        coverSize: 70
        round: true
        onTapped: index => header.model.openArtist(index)
        onCoverLoaded: (index, file) => header.model.setArtistImage(index, file)
    }

    // Albums.
    SearchCardRow {
        objectName: "searchAlbums"
        width: parent.width
        visible: header.model.albums.length > 0
        title: AppTexts.pick("专辑", "Albums")
        items: header.model.albums
        rowHeight: 140
        coverSize: 90
        onTapped: index => header.model.openAlbum(index)
    }

    // The songs' heading.
    Column {
        width: parent.width
        visible: header.model.hasSongs

        Item {
            width: parent.width
            height: 40
            Label {
                anchors.left: parent.left
                anchors.verticalCenter: parent.verticalCenter
                text: AppTexts.pick("歌曲", "Songs")
                font.pixelSize: 16
                font.bold: true
                color: Theme.colors.onSurface
            }
            Button {
                objectName: "searchMultiSelect"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                flat: true
                text: header.source.multiSelect ? AppTexts.pick("完成", "Finished")
                                                : AppTexts.pick("多选", "Multi Select")
                Accessible.name: text
                onClicked: header.toggleMultiSelect()
            }
        }

        CheckBox {
            id: selectAll
            objectName: "searchSelectAll"
            visible: header.source.multiSelect
            text: AppTexts.pick("全选", "Select All")
            font.pixelSize: 16
            palette.windowText: header.plainText
            checked: header.source.allSelected
            // The rows' own box: the style's one hardly shows on the dark page.
            indicator: Text {
                x: selectAll.leftPadding
                anchors.verticalCenter: parent.verticalCenter
                text: selectAll.checked ? "\u2611" : "\u2610"
                textFormat: Text.PlainText
                font.pixelSize: 22
                color: Theme.colors.primary
            }
            Accessible.name: text
            onToggled: {
                header.source.toggleSelectAll()
                checked = Qt.binding(() => header.source.allSelected)
            }
        }
    }
}
