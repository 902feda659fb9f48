import QtQuick
import QtQuick.Controls
import Velloria

// The artists the server finds like this one; a tap opens one's page,
// tinted from the picture its row has loaded.
Item {
    id: tab
    objectName: "similarArtistsTab"
    property string artistId: ""

    SimilarArtistsModel {
        id: similar
    }
    Component.onCompleted: similar.load(artistId)

    ListView {
        id: list
        objectName: "similarArtistList"
        anchors.fill: parent
        visible: similar.count > 0
        clip: true
        reuseItems: true
        boundsBehavior: Flickable.StopAtBounds
        model: similar
        ScrollBar.vertical: ScrollBar {}
        Accessible.role: Accessible.List
        Accessible.name: AppTexts.pick("相似歌手", "Similar")

        delegate: ItemDelegate {
            id: row
            required property int index
            required property string name
            required property var coverKey
            required property string initial
            objectName: "similarArtist" + index
            width: ListView.view.width
            height: 56
            Accessible.name: name
            onClicked: similar.open(index)
            contentItem: Item {
                CoverImageView {
                    id: cover
                    anchors.verticalCenter: parent.verticalCenter
                    size: 40
                    radius: 20
                    fit: Image.PreserveAspectCrop
                    coverKey: row.coverKey
                    onLoaded: file => similar.setCoverFile(row.index, file)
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
                    anchors.left: cover.right
                    anchors.leftMargin: 12
                    anchors.right: chevron.left
                    anchors.verticalCenter: parent.verticalCenter
                    text: row.name
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    font.pixelSize: 15
                    color: Theme.colors.onSurface
                }
                Label {
                    id: chevron
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    text: "\u203A"
                    font.pixelSize: 22
                    color: Theme.colors.onSurfaceVariant
                }
            }
        }
        footer: ListEndFooter {
            width: list.width
            aboveBar: true
        }
    }

    BusyIndicator {
        anchors.centerIn: parent
        visible: similar.count === 0 && similar.loading
        running: visible
    }
    Label {
        objectName: "similarArtistsEmpty"
        anchors.centerIn: parent
        visible: similar.count === 0 && !similar.loading
        text: AppTexts.pick("暂无数据", "No Data")
        color: Theme.colors.onSurfaceVariant
    }
}
