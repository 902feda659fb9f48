import QtQuick
import Velloria

// A cover with a bold title and a grey subtitle under it (the album cards of
// the home sections).
Column {
    id: card
    property var coverKey: ({})
    property string title
    // None: an empty second line.
    property var subtitle: undefined
    property real radius: 5
    property bool centered: false
    signal loaded(string file)

    width: 120
    spacing: 4

    CoverImageView {
        size: card.width
        radius: card.radius
        fit: Image.PreserveAspectFit
        coverKey: card.coverKey
        onLoaded: file => card.loaded(file)
        placeholder: Component {
            Rectangle {
                color: "#E0E0E0"
                radius: card.radius

                Text {
                    anchors.centerIn: parent
                    // The music-note glyph of the placeholder.
                    text: "\u266B"
                    font.pixelSize: card.width * 0.6
                    color: Qt.rgba(Theme.colors.primary.r, Theme.colors.primary.g,
                                   Theme.colors.primary.b, 0.65)
                }
            }
        }
    }

    Text {
        width: card.width
        height: 20
        verticalAlignment: Text.AlignVCenter
        horizontalAlignment: card.centered ? Text.AlignHCenter : Text.AlignLeft
        text: card.title
        textFormat: Text.PlainText
        font.weight: Font.Bold
        elide: Text.ElideRight
        wrapMode: Text.NoWrap
        maximumLineCount: 1
        color: Theme.colors.onSurface
    }

    Text {
        width: card.width
        height: 20
        verticalAlignment: Text.AlignVCenter
        horizontalAlignment: card.centered ? Text.AlignHCenter : Text.AlignLeft
        text: card.subtitle !== undefined && card.subtitle !== null ? card.subtitle : ""
        textFormat: Text.PlainText
        font.weight: Font.Bold
        elide: Text.ElideRight
        wrapMode: Text.NoWrap
        maximumLineCount: 1
        color: Theme.dark ? "#BDBDBD" : "#757575"
    }
}
