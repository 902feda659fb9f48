import QtQuick
import Velloria

// The song's title over its artist and album, with the favourite and more
// buttons at the end. The title opens the song's page; artist and album
// are links to their pages.
Item {
    id: title
    objectName: "nowPlayingTitle"
    required property PlayerBarModel bar
    required property NowPlayingControlsModel controls
    readonly property string shownTitle: controls.hasSong ? bar.title : AppTexts.pick("歌曲名", "Song Name")

    implicitHeight: 16 + column.height + 16

    Column {
        id: column
        anchors.left: parent.left
        anchors.leftMargin: 32
        anchors.right: favoriteButton.left
        anchors.verticalCenter: parent.verticalCenter
        spacing: 2

        Item {
            objectName: "nowPlayingTitleBox"
            width: parent.width
            height: 30
            Accessible.role: Accessible.Button
            Accessible.name: title.shownTitle

            MarqueeText {
                anchors.fill: parent
                height: 30
                speed: 20
                loop: false
                pause: 3000
                centerWhenFits: false
                content: Component {
                    Text {
                        objectName: "nowPlayingTitleText"
                        height: 30
                        verticalAlignment: Text.AlignVCenter
                        text: title.shownTitle
                        textFormat: Text.PlainText
                        font.pixelSize: 20
                        font.weight: Font.Bold
                        color: "white"
                    }
                }
            }
            // The title's tap: no ink.
            MouseArea {
                objectName: "nowPlayingTitleTap"
                anchors.fill: parent
                onClicked: title.controls.openCurrentSongInfo()
            }
        }

        Row {
            id: links
            width: parent.width
            height: 22
            spacing: 0

            PlayerGlyph {
                objectName: "downloadedMark"
                anchors.verticalCenter: parent.verticalCenter
                visible: title.controls.downloaded
                name: "downloaded"
                size: 16
                width: 16
                height: 16
                color: "#B3FFFFFF"
            }
            Item {
                visible: title.controls.downloaded
                width: 4
                height: 1
            }
            Text {
                id: artistLink
                objectName: "nowPlayingArtistLink"
                readonly property real room: links.width - (title.controls.downloaded ? 20 : 0)
                anchors.verticalCenter: parent.verticalCenter
                width: Math.min(implicitWidth, room)
                text: title.controls.hasSong ? title.bar.artist : AppTexts.pick("歌手名", "Artist Name")
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                font.pixelSize: 16
                color: "#B3FFFFFF"
                Accessible.role: Accessible.Link
                Accessible.name: text

                MouseArea {
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: title.bar.openArtistDetailOfSong()
                }
            }
            Text {
                id: albumLink
                objectName: "nowPlayingAlbumLink"
                anchors.verticalCenter: parent.verticalCenter
                visible: title.controls.hasSong
                width: Math.max(0, artistLink.room - artistLink.width)
                text: " - " + title.bar.album
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                font.pixelSize: 16
                color: "#B3FFFFFF"
                Accessible.role: Accessible.Link
                Accessible.name: title.bar.album

                MouseArea {
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: title.bar.openAlbumOfCurrentSong()
                }
            }
        }
    }

    PlayerIconButton {
        id: favoriteButton
        objectName: "nowPlayingFavoriteButton"
        anchors.right: moreButton.left
        anchors.verticalCenter: parent.verticalCenter
        glyph: title.controls.starred ? "heart" : "heartOutline"
        color: title.controls.starred ? "#F44336" : "white"
        Accessible.name: title.controls.starred ? AppTexts.pick("取消收藏", "Remove from favourites")
                                                : AppTexts.pick("收藏", "Add to favourites")
        onClicked: title.controls.setSongFavorite(title.controls.songId, !title.controls.starred)
    }
    PlayerIconButton {
        id: moreButton
        objectName: "nowPlayingMoreButton"
        anchors.right: parent.right
        anchors.rightMargin: 32 - 8
        anchors.verticalCenter: parent.verticalCenter
        glyph: "more"
        color: "white"
        Accessible.name: AppTexts.pick("更多", "More")
        // The song shown when the view was built, not the one that may have followed.
        onClicked: title.controls.openCurrentSongActions(title.controls.songId)
    }
}
