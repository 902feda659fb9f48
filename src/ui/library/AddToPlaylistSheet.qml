import QtQuick
import QtQuick.Controls
import Velloria

// Adds given songs to the favourites or to a playlist, or creates a new
// playlist holding them. Made by the sheet opener with `songIds`.
ModalPanel {
    id: sheet
    objectName: "addToPlaylistSheet"

    property var songIds: []

    showHandle: true
    shownTitle: AppTexts.pick("添加到", "Add")
    header: Item {
        implicitHeight: 48

        Label {
            anchors.left: parent.left
            anchors.leftMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            text: sheet.shownTitle
            textFormat: Text.PlainText
            font.pixelSize: 18
            font.bold: true
            color: Theme.colors.onSurface
        }

        Button {
            objectName: "createPlaylistButton"
            anchors.right: parent.right
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            flat: true
            text: AppTexts.pick("创建歌单", "Create Playlist")
            palette.buttonText: Theme.colors.primary
            Accessible.name: text
            onClicked: PlaylistActions.createPlaylistWith(sheet.songIds)
        }
    }

    PlaylistPicker {
        anchors.fill: parent
        songIds: sheet.songIds
    }
}
