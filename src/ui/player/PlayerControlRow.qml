import QtQuick
import Velloria

// Previous, play or pause, and next, spread evenly over the row's width.
Item {
    id: row
    required property PlayerBarModel model
    property color iconColor: "white"
    property color primaryColor: Theme.colors.primary
    implicitHeight: 48

    Row {
        anchors.centerIn: parent
        spacing: Math.max(0, (row.width - 40 - 48 - 40) / 3)

        PlayerIconButton {
            objectName: "previousButton"
            anchors.verticalCenter: parent.verticalCenter
            glyph: "previous"
            glyphSize: 24
            color: row.iconColor
            Accessible.name: AppTexts.pick("上一首", "Previous")
            onClicked: row.model.previous()
        }
        PlayerIconButton {
            objectName: "playPauseButton"
            anchors.verticalCenter: parent.verticalCenter
            box: 48
            glyph: row.model.playing ? "pause" : "play"
            glyphSize: 42
            color: row.primaryColor
            Accessible.name: row.model.playing ? AppTexts.pick("暂停", "Pause")
                                               : AppTexts.pick("播放", "Play")
            onClicked: row.model.togglePlayPause()
        }
        PlayerIconButton {
            objectName: "nextButton"
            anchors.verticalCenter: parent.verticalCenter
            glyph: "next"
            glyphSize: 24
            color: row.iconColor
            Accessible.name: AppTexts.pick("下一首", "Next")
            onClicked: row.model.next()
        }
    }
}
