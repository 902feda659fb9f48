import QtQuick
import Velloria

// The narrow column that shifts the lyric's timing: half a second earlier or
// later, back to none, save for the song, copy the shifted lyric.
Rectangle {
    id: column
    property LyricOffsetAdjuster adjuster: null

    width: 50
    height: buttons.implicitHeight + 16
    radius: 8
    color: Qt.rgba(0, 0, 0, 0.65)

    component OffsetButton: PlayerIconButton {
        id: offsetButton
        property string label
        box: 34
        contentItem: Text {
            text: offsetButton.label
            textFormat: Text.PlainText
            color: "#B3FFFFFF"
            font.pixelSize: 16
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
        }
    }

    Column {
        id: buttons
        anchors.centerIn: parent
        spacing: 2

        OffsetButton {
            objectName: "offsetDecrease"
            anchors.horizontalCenter: parent.horizontalCenter
            label: "−"
            Accessible.name: AppTexts.pick("歌词延后 0.5 秒", "Lyrics 0.5 s later")
            onClicked: column.adjuster.decreaseLyricOffset()
        }
        Text {
            objectName: "offsetText"
            anchors.horizontalCenter: parent.horizontalCenter
            text: column.adjuster ? column.adjuster.offsetText : "0.0s"
            textFormat: Text.PlainText
            color: "#B3FFFFFF"
            font.pixelSize: 12
        }
        OffsetButton {
            objectName: "offsetIncrease"
            anchors.horizontalCenter: parent.horizontalCenter
            label: "+"
            Accessible.name: AppTexts.pick("歌词提前 0.5 秒", "Lyrics 0.5 s earlier")
            onClicked: column.adjuster.increaseLyricOffset()
        }
        OffsetButton {
            objectName: "offsetReset"
            anchors.horizontalCenter: parent.horizontalCenter
            label: "↺"
            Accessible.name: AppTexts.pick("重置偏移", "Reset offset")
            onClicked: column.adjuster.resetLyricOffset()
        }
        OffsetButton {
            objectName: "offsetSave"
            anchors.horizontalCenter: parent.horizontalCenter
            label: "✓"
            Accessible.name: AppTexts.pick("保存偏移", "Save offset")
            onClicked: column.adjuster.saveLyricOffset()
        }
        PlayerIconButton {
            objectName: "offsetCopy"
            anchors.horizontalCenter: parent.horizontalCenter
            box: 34
            glyph: "copy"
            glyphSize: 18
            color: "#B3FFFFFF"
            Accessible.name: AppTexts.pick("复制调整后的歌词", "Copy shifted lyrics")
            onClicked: column.adjuster.copyShiftedLyrics()
        }
    }
}
