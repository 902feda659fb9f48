import QtQuick
import Velloria

// One section of the suggestion list: its title, then a spinner while
// loading, "No Data" for an empty list, or one row per song.
Column {
    id: section
    property string title
    property SuggestedSongsModel songs: null
    property bool loading: false
    signal playRequested(string songId)
    signal addRequested(string songId)

    width: parent ? parent.width : 0
    spacing: 10

    Text {
        text: section.title
        textFormat: Text.PlainText
        color: "white"
        font.pixelSize: 18
        font.weight: Font.Bold
    }
    Item {
        visible: section.loading
        width: parent.width
        height: 30 + 40 + 30
        ProgressRing {
            anchors.centerIn: parent
            width: 40
            height: 40
        }
    }
    Text {
        visible: !section.loading && (!section.songs || section.songs.count === 0)
        width: parent.width
        topPadding: 16
        bottomPadding: 16
        horizontalAlignment: Text.AlignHCenter
        text: AppTexts.pick("暂无数据", "No Data")
        textFormat: Text.PlainText
        color: "#99FFFFFF"
    }
    Repeater {
        model: section.loading ? null : section.songs
        delegate: Item {
            id: row
            required property string songId
            required property string title
            required property string subtitle
            required property var coverKey
            required property bool inQueue
            width: section.width
            height: 64
            Accessible.role: Accessible.Button
            Accessible.name: title

            MouseArea {
                anchors.fill: parent
                hoverEnabled: true
                onClicked: section.playRequested(row.songId)
                Rectangle {
                    anchors.fill: parent
                    radius: 8
                    color: parent.containsMouse ? "#1FFFFFFF" : "transparent"
                }
            }
            CoverImageView {
                id: cover
                anchors.verticalCenter: parent.verticalCenter
                x: 4
                size: 48
                radius: 5
                coverKey: row.coverKey
            }
            Column {
                anchors.verticalCenter: parent.verticalCenter
                anchors.left: cover.right
                anchors.leftMargin: 12
                anchors.right: addButton.visible ? addButton.left : parent.right
                anchors.rightMargin: 8
                Text {
                    width: parent.width
                    text: row.title
                    textFormat: Text.PlainText
                    color: "white"
                    font.pixelSize: 16
                    maximumLineCount: 2
                    wrapMode: Text.Wrap
                    elide: Text.ElideRight
                }
                Text {
                    width: parent.width
                    text: row.subtitle
                    textFormat: Text.PlainText
                    color: "#99FFFFFF"
                    font.pixelSize: 13
                    maximumLineCount: 1
                    elide: Text.ElideRight
                }
            }
            PlayerIconButton {
                id: addButton
                objectName: "suggestionAddButton"
                anchors.verticalCenter: parent.verticalCenter
                anchors.right: parent.right
                visible: !row.inQueue
                glyph: "add"
                glyphSize: 20
                color: "white"
                Accessible.name: AppTexts.pick("下一首播放", "Play next")
                onClicked: section.addRequested(row.songId)
            }
        }
    }
}
