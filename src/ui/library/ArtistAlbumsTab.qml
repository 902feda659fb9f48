import QtQuick
import QtQuick.Controls
import Velloria

// The artist's albums in the library as a grid of cards, newest first; a
// tap opens the album's song list.
Item {
    id: tab
    objectName: "artistAlbumsTab"
    property string queryId: ""

    ArtistAlbumsModel {
        id: albums
    }
    onQueryIdChanged: albums.load(queryId)
    Component.onCompleted: if (queryId !== "") albums.load(queryId)

    GridView {
        id: grid
        objectName: "artistAlbumGrid"
        anchors.fill: parent
        anchors.topMargin: 16
        anchors.leftMargin: 16
        anchors.rightMargin: 0
        visible: albums.count > 0
        clip: true
        reuseItems: true
        boundsBehavior: Flickable.StopAtBounds
        model: albums
        // Each cell carries the 16 between columns and the 8 between rows.
        cellWidth: AlbumGridRules.cellWidth(tab.width) + 16
        cellHeight: AlbumGridRules.cellHeight(tab.width) + 8
        ScrollBar.vertical: ScrollBar {}
        Accessible.role: Accessible.List
        Accessible.name: AppTexts.pick("专辑", "Albums")

        delegate: AbstractButton {
            id: cell
            required property int index
            required property string title
            required property string yearText
            required property var coverKey
            objectName: "artistAlbum" + index
            width: AlbumGridRules.cellWidth(tab.width)
            height: AlbumGridRules.cellHeight(tab.width)
            Accessible.name: title
            onClicked: {
                const location = albums.albumLocation(index)
                if (location !== "")
                    AppRouter.push(location)
            }
            contentItem: CoverCard {
                width: cell.width
                radius: 5
                coverKey: cell.coverKey
                title: cell.title
                subtitle: cell.yearText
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
        anchors.verticalCenterOffset: -Metrics.pageBottomPadding / 2
        visible: albums.count === 0 && albums.loading
        running: visible
    }
    Label {
        objectName: "artistAlbumsEmpty"
        anchors.centerIn: parent
        anchors.verticalCenterOffset: -Metrics.pageBottomPadding / 2
        visible: albums.count === 0 && !albums.loading
        text: AppTexts.pick("暂无数据", "No Data")
        color: Theme.colors.onSurfaceVariant
    }
}
