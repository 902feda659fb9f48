import QtQuick
import Velloria

// A still preview of a lyric at one position: the line there held in the
// middle and larger, the lines around it above and below.
Item {
    id: preview
    property var lines: []
    property string plainText: ""
    property var style: null
    property int currentIndex: -1
    clip: true

    ListView {
        id: list
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        visible: preview.lines.length > 0
        interactive: false
        model: preview.lines
        spacing: preview.style ? preview.style.lineGap / 2 : 12
        currentIndex: Math.max(0, preview.currentIndex)
        highlightRangeMode: ListView.StrictlyEnforceRange
        preferredHighlightBegin: height / 2 - 20
        preferredHighlightEnd: height / 2 + 20
        highlightMoveDuration: 300
        header: Item { width: 1; height: list.height / 2 }
        footer: Item { width: 1; height: list.height / 2 }

        delegate: Column {
            id: line
            required property int index
            required property var modelData
            readonly property bool current: index === preview.currentIndex
            width: list.width
            Text {
                width: parent.width
                text: line.modelData.mainText
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                maximumLineCount: 4
                elide: Text.ElideRight
                horizontalAlignment: Text.AlignHCenter
                color: line.current && preview.style ? preview.style.currentColor
                                                     : (preview.style ? preview.style.otherColor : "gray")
                opacity: line.current ? 1 : (preview.style ? preview.style.otherOpacity : 0.6)
                font.pixelSize: preview.style ? (line.current ? preview.style.currentSize
                                                              : preview.style.otherSize) : 16
                font.bold: line.current
            }
            Text {
                width: parent.width
                visible: line.modelData.translation !== ""
                text: line.modelData.translation
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                maximumLineCount: 4
                elide: Text.ElideRight
                horizontalAlignment: Text.AlignHCenter
                color: line.current && preview.style ? preview.style.currentColor
                                                     : (preview.style ? preview.style.otherColor : "gray")
                opacity: preview.style ? (line.current ? preview.style.currentTranslationOpacity
                                                       : preview.style.otherTranslationOpacity) : 0.7
                font.pixelSize: preview.style ? preview.style.translationSize : 14
            }
        }
    }

    Text {
        anchors.fill: parent
        anchors.margins: 16
        visible: preview.lines.length === 0
        text: preview.plainText
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        // A preview: the top of an untimed lyric is enough.
        maximumLineCount: 100
        horizontalAlignment: Text.AlignHCenter
        color: preview.style ? preview.style.otherColor : "gray"
        elide: Text.ElideRight
    }
}
