import QtQuick
import Velloria

// The scrolling lyric: the playing line held in the middle and larger. A drag
// picks a line instead: a selection line shows its time and a play button
// that seeks there; three seconds after the drag the reader follows the song
// again.
Item {
    id: reader
    property LyricPanelModel lyric: null
    property color accent: "white"
    readonly property var style: lyric ? lyric.style : null
    readonly property bool selecting: lines.dragging || lines.flicking || holdSelection.running

    function follow() {
        if (lyric && !selecting)
            lines.currentIndex = Math.max(0, lyric.currentIndex)
    }

    Connections {
        target: reader.lyric
        function onCurrentIndexChanged() { reader.follow() }
        function onLyricChanged() { lines.positionViewAtBeginning(); reader.follow() }
    }

    ListView {
        id: lines
        objectName: "lyricLines"
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        model: reader.lyric
        reuseItems: true
        spacing: reader.style ? reader.style.lineGap : 25
        // The line in this band is the current one; a drag moves it, which
        // is the picking.
        highlightRangeMode: ListView.StrictlyEnforceRange
        preferredHighlightBegin: height * (reader.style ? reader.style.anchor : 0.5) - 20
        preferredHighlightEnd: height * (reader.style ? reader.style.anchor : 0.5) + 20
        highlightMoveDuration: 400
        header: Item { width: 1; height: lines.height / 2 }
        footer: Item { width: 1; height: lines.height / 2 }
        Component.onCompleted: reader.follow()
        onMovementEnded: holdSelection.restart()

        delegate: Column {
            id: line
            required property int index
            required property string mainText
            required property string translation
            readonly property bool playing: reader.lyric && index === reader.lyric.currentIndex
            width: lines.width
            spacing: reader.style && translation !== "" ? reader.style.translationGap / 2 : 0

            Text {
                width: parent.width
                text: line.mainText
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                maximumLineCount: 4
                elide: Text.ElideRight
                horizontalAlignment: Text.AlignHCenter
                color: line.playing ? (reader.style ? reader.style.currentColor : "white") : "white"
                opacity: line.playing ? 1 : (reader.style ? reader.style.otherOpacity : 0.6)
                font.pixelSize: reader.style ? (line.playing ? reader.style.currentSize : reader.style.otherSize) : 16
                font.bold: line.playing
                Behavior on font.pixelSize { NumberAnimation { duration: 200 } }
            }
            Text {
                width: parent.width
                visible: line.translation !== ""
                text: line.translation
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                maximumLineCount: 4
                elide: Text.ElideRight
                horizontalAlignment: Text.AlignHCenter
                color: line.playing ? (reader.style ? reader.style.currentColor : "white") : "white"
                opacity: reader.style ? (line.playing ? reader.style.currentTranslationOpacity
                                                      : reader.style.otherTranslationOpacity) : 0.7
                font.pixelSize: reader.style ? reader.style.translationSize : 14
            }
        }
    }

    Timer {
        id: holdSelection
        interval: 3000
        onTriggered: reader.follow()
    }

    // The selection line across the middle while a line is being picked.
    Row {
        id: selection
        objectName: "lyricSelection"
        visible: reader.selecting && lines.count > 0
        anchors.verticalCenter: parent.verticalCenter
        anchors.verticalCenterOffset: (reader.style ? reader.style.anchor - 0.5 : 0) * reader.height
        x: 16
        width: parent.width - 32
        height: 32
        spacing: 8

        readonly property real pickedMs: reader.lyric ? reader.lyric.lineStartMs(lines.currentIndex) : 0

        Text {
            id: pickedTime
            objectName: "lyricSelectionTime"
            anchors.verticalCenter: parent.verticalCenter
            text: reader.lyric ? reader.lyric.selectionTimeText(selection.pickedMs) : ""
            textFormat: Text.PlainText
            color: reader.accent
            font.pixelSize: 13
        }
        Rectangle {
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width - pickedTime.width - playPicked.width - 16
            height: 1
            color: "#99FFFFFF"
        }
        PlayerIconButton {
            id: playPicked
            objectName: "lyricSelectionPlay"
            anchors.verticalCenter: parent.verticalCenter
            box: 32
            glyph: "play"
            glyphSize: 18
            color: reader.accent
            Accessible.name: AppTexts.pick("从这里播放", "Play from here")
            onClicked: {
                const at = selection.pickedMs
                holdSelection.stop()
                lines.cancelFlick()
                reader.lyric.seekToLine(at)
                reader.follow()
            }
        }
    }
}
