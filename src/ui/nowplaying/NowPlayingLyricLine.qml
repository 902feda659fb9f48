import QtQuick
import Velloria

// The line being sung, above the progress bar; it folds away while the
// lyric panel itself is on screen or when there is no line.
Item {
    id: line
    objectName: "nowPlayingLyricLine"
    required property NowPlayingControlsModel controls
    // The tab controller in use: its last tab is the lyric panel.
    property TabController tabs: null
    readonly property bool hidden: (tabs !== null && tabs.index + 1 === tabs.length)
                                   || !controls.hasLyricLine

    implicitHeight: hidden ? 0 : 40
    height: implicitHeight
    clip: true

    Behavior on implicitHeight { NumberAnimation { duration: 300 } }

    Item {
        anchors.fill: parent
        anchors.leftMargin: 32
        anchors.rightMargin: 32
        opacity: line.hidden ? 0 : 1

        Behavior on opacity { NumberAnimation { duration: 300; easing.type: Easing.Linear } }

        MarqueeText {
            width: parent.width
            height: 40
            speed: 40
            loop: true
            pause: 1000
            centerWhenFits: false
            content: Component {
                Text {
                    objectName: "nowPlayingLyricText"
                    height: 40
                    verticalAlignment: Text.AlignVCenter
                    text: line.controls.lyricLine
                    textFormat: Text.PlainText
                    maximumLineCount: 1
                    font.pixelSize: 16
                    color: "white"
                }
            }
        }
    }
}
