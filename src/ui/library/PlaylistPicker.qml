import QtQuick
import QtQuick.Controls
import Velloria

// The favourites row, then every playlist, newest first; a tap adds the
// songs there. It reloads when a playlist sync has ended.
ListView {
    id: picker
    objectName: "playlistPicker"

    property var songIds: []

    clip: true
    reuseItems: true
    boundsBehavior: Flickable.StopAtBounds
    ScrollIndicator.vertical: ScrollIndicator {}
    Accessible.role: Accessible.List
    Accessible.name: AppTexts.pick("歌单", "Playlists")
    footer: Item { width: 1; height: Metrics.bottomSafeInset }

    model: PlaylistPickerModel {
        id: pickerModel
        songIds: picker.songIds
        onFavoritesChosen: ids => PlaylistActions.addToFavorites(ids)
        onSongListChosen: (songListId, ids) => PlaylistActions.addToPlaylist(ids, songListId)
    }

    delegate: ItemDelegate {
        id: row
        required property int index
        required property string title
        required property string countText
        required property bool favorites
        objectName: "playlistPickerRow" + index
        width: picker.width
        height: 60
        Accessible.name: title + ", " + countText
        onClicked: pickerModel.choose(index)

        contentItem: Item {
            Rectangle {
                id: iconBox
                anchors.verticalCenter: parent.verticalCenter
                x: 4
                width: 44
                height: 44
                radius: 8
                color: Theme.colors.surfaceVariant

                Text {
                    anchors.centerIn: parent
                    text: row.favorites ? "\u2665" : "\u2630"
                    textFormat: Text.PlainText
                    font.pixelSize: 20
                    color: row.favorites ? Theme.colors.error : Theme.colors.onSurfaceVariant
                }
            }

            Column {
                anchors.left: iconBox.right
                anchors.leftMargin: 12
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                spacing: 2

                Label {
                    width: parent.width
                    text: row.title
                    textFormat: Text.PlainText
                    font.pixelSize: 15
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    color: Theme.colors.onSurface
                }
                Label {
                    width: parent.width
                    text: row.countText
                    textFormat: Text.PlainText
                    font.pixelSize: 12
                    elide: Text.ElideRight
                    color: Theme.colors.onSurfaceVariant
                }
            }
        }
    }
}
