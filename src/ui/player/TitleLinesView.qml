import QtQuick
import Velloria

// Two lines of the bar's title area, centred vertically: a bold scrolling
// title and a small dim line, the small one on top at a lyric's last line.
Item {
    id: view
    property string title
    property string subtitle
    property bool subtitleOnTop: false
    property bool dark: Theme.dark

    Column {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        spacing: 2

        Loader {
            width: parent.width
            sourceComponent: view.subtitleOnTop ? subtitleLine : titleLine
        }
        Loader {
            width: parent.width
            sourceComponent: view.subtitleOnTop ? titleLine : subtitleLine
        }
    }

    Component {
        id: titleLine
        MarqueeText {
            height: 20
            speed: 40
            loop: true
            pause: 1000
            centerWhenFits: false
            content: Component {
                Text {
                    objectName: "carouselTitle"
                    height: 20
                    verticalAlignment: Text.AlignVCenter
                    text: view.subtitleOnTop ? view.subtitle : view.title
                    textFormat: Text.PlainText
                    font.weight: Font.Bold
                    font.pixelSize: 14
                    color: view.dark ? "white" : "black"
                }
            }
        }
    }

    Component {
        id: subtitleLine
        Text {
            objectName: "carouselSubtitle"
            text: view.subtitleOnTop ? view.title : view.subtitle
            textFormat: Text.PlainText
            font.pixelSize: 14
            elide: Text.ElideRight
            maximumLineCount: 1
            wrapMode: Text.NoWrap
            color: view.dark ? "#B3FFFFFF" : "#8A000000"
        }
    }
}
