import QtQuick
import QtQuick.Controls
import Velloria

// A bold heading over one horizontal row of cards, built as they scroll into
// view: round artist pictures or square album covers.
Column {
    id: row

    property string title
    // {coverKey, title, subtitle, initial}
    property var items: []
    property int rowHeight: 140
    property int coverSize: 90
    property bool round: false
    signal tapped(int index)
    signal coverLoaded(int index, string file)

    spacing: 6
    topPadding: 6

    Label {
        text: row.title
        font.pixelSize: 16
        font.bold: true
        color: Theme.colors.onSurface
    }

    ListView {
        objectName: "cardList"
        width: parent.width
        height: row.rowHeight
        orientation: ListView.Horizontal
        spacing: 12
        clip: true
        reuseItems: true
        boundsBehavior: Flickable.StopAtBounds
        model: row.items
        ScrollBar.horizontal: ScrollBar { policy: ScrollBar.AsNeeded }

        delegate: AbstractButton {
            id: card
            required property var modelData
            required property int index
            objectName: "searchCard" + index
            width: row.round ? row.coverSize + 20 : row.coverSize
            height: row.rowHeight
            Accessible.role: Accessible.Button
            Accessible.name: modelData.title
            onClicked: row.tapped(index)

            contentItem: Column {
                spacing: 4
                CoverImageView {
                    anchors.horizontalCenter: parent.horizontalCenter
                    size: row.coverSize
                    radius: row.round ? row.coverSize / 2 : 5
                    fit: Image.PreserveAspectCrop
                    coverKey: card.modelData.coverKey
                    onLoaded: file => row.coverLoaded(card.index, file)
                    placeholder: Component {
                        Rectangle {
                            radius: row.round ? row.coverSize / 2 : 5
                            color: row.round ? Theme.colors.primary : Theme.colors.surfaceVariant
                            Text {
                                anchors.centerIn: parent
                                text: row.round ? (card.modelData.initial || "") : "\u266B"
                                textFormat: Text.PlainText
                                font.bold: true
                                font.pixelSize: row.coverSize * 0.4
                                color: row.round ? Theme.colors.onPrimary : Theme.colors.primary
                            }
                        }
                    }
                }
                Label {
                    width: card.width
                    horizontalAlignment: row.round ? Text.AlignHCenter : Text.AlignLeft
                    text: card.modelData.title
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    font.pixelSize: 13
                    font.bold: true
                    color: Theme.colors.onSurface
                }
                Label {
                    width: card.width
                    visible: !row.round
                    text: card.modelData.subtitle || ""
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    font.pixelSize: 12
                    color: Theme.colors.onSurfaceVariant
                }
            }
        }
    }
}
