import QtQuick
import QtQuick.Controls
import Velloria

// One artist of the artists page: the round picture (or the name's first
// character on a circle), the name and, on Navidrome, the song count. A tap
// opens the artist, a long press copies the name.
ItemDelegate {
    id: row
    property ArtistIndexModel artists: null
    property int rowIndex: -1
    property string name: ""
    property string initial: ""
    property var coverKey: ({})
    property string songCountText: ""

    height: 56
    Accessible.name: name
    onClicked: artists.open(row.rowIndex)
    onPressAndHold: ModalOverlayNotifier.copyText(artists.nameAt(row.rowIndex))

    contentItem: Item {
        CoverImageView {
            id: cover
            anchors.verticalCenter: parent.verticalCenter
            size: 40
            radius: 20
            fit: Image.PreserveAspectCrop
            coverKey: row.coverKey
            onLoaded: file => row.artists.setCoverFile(row.rowIndex, file)
            placeholder: Component {
                Rectangle {
                    radius: 20
                    color: Theme.colors.primary
                    Text {
                        anchors.centerIn: parent
                        text: row.initial
                        textFormat: Text.PlainText
                        font.bold: true
                        font.pixelSize: 18
                        color: Theme.colors.onPrimary
                    }
                }
            }
        }
        Label {
            objectName: "artistRowName"
            anchors.left: cover.right
            anchors.leftMargin: 12
            anchors.right: count.left
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            text: row.name
            textFormat: Text.PlainText
            elide: Text.ElideRight
            maximumLineCount: 1
            font.pixelSize: 15
            color: Theme.colors.onSurface
        }
        Label {
            id: count
            objectName: "artistRowSongCount"
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            text: row.songCountText
            textFormat: Text.PlainText
            font.pixelSize: 13
            color: Theme.colors.onSurfaceVariant
        }
    }
}
