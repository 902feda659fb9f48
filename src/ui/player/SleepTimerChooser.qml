import QtQuick
import QtQuick.Controls
import Velloria

// The sleep-timer chooser: nine durations in a grid with one column per
// 130 px of width, and the "stop when the current song ends" switch row.
ModalPanel {
    id: chooser
    objectName: "sleepTimerChooser"
    showHandle: true
    floating: false
    // Closing with the "Will stop playing after" toast (the timer button).
    property bool toast: false

    readonly property int columns: SleepTimerState.columns(width)
    readonly property real cellWidth: (width - 32 - 16 * (columns - 1)) / columns

    shownTitle: AppTexts.pick("请选择多久后停止播放", "Please select how long until playback stops")
    header: Label {
        leftPadding: 16
        rightPadding: 16
        verticalAlignment: Text.AlignVCenter
        text: chooser.shownTitle
        textFormat: Text.PlainText
        elide: Text.ElideRight
        font.pixelSize: 16
        font.weight: 700
        color: Theme.colors.onSurface
    }

    Flickable {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.bottom: switchRow.top
        contentHeight: grid.height
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        Grid {
            id: grid
            objectName: "sleepTimerGrid"
            x: 16
            columns: chooser.columns
            columnSpacing: 16
            rowSpacing: 0

            Repeater {
                model: SleepTimerState.durations
                delegate: Item {
                    id: cell
                    required property var modelData
                    width: chooser.cellWidth
                    height: chooser.cellWidth / 1.5

                    AbstractButton {
                        id: box
                        objectName: "sleepDuration_" + cell.modelData.minutes
                        anchors.centerIn: parent
                        width: parent.width
                        height: 50
                        Accessible.role: Accessible.Button
                        Accessible.name: cell.modelData.label
                        onClicked: SleepTimerState.choose(cell.modelData.minutes, chooser.toast)
                        background: Rectangle {
                            radius: 10
                            color: Qt.rgba(Theme.colors.primaryContainer.r,
                                           Theme.colors.primaryContainer.g,
                                           Theme.colors.primaryContainer.b, 0.2)
                            border.width: box.visualFocus ? 2 : 0
                            border.color: Theme.colors.primary
                            Rectangle {
                                anchors.fill: parent
                                radius: 10
                                color: Theme.colors.onPrimaryContainer
                                opacity: box.down ? 0.16 : (box.hovered ? 0.08 : 0)
                            }
                        }
                        contentItem: Label {
                            horizontalAlignment: Text.AlignHCenter
                            verticalAlignment: Text.AlignVCenter
                            text: cell.modelData.label
                            textFormat: Text.PlainText
                            font.pixelSize: 15
                            color: Theme.colors.onPrimaryContainer
                        }
                    }
                }
            }
        }
    }

    AbstractButton {
        id: switchRow
        objectName: "stopWhenSongEndsRow"
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: Metrics.bottomSafeInset
        height: 24 + 20
        width: rowContent.implicitWidth
        checkable: false
        Accessible.role: Accessible.CheckBox
        Accessible.checked: SleepTimerState.stopWhenSongFinished
        Accessible.name: AppTexts.pick("播完当前歌曲后停止播放", "Stop when current song ends")
        onClicked: SleepTimerState.toggleStopWhenSongFinished()
        contentItem: Row {
            id: rowContent
            spacing: 4
            topPadding: 10
            bottomPadding: 10
            MenuGlyph {
                objectName: "stopWhenSongEndsBox"
                anchors.verticalCenter: parent.verticalCenter
                name: SleepTimerState.stopWhenSongFinished ? "boxChecked" : "boxEmpty"
                color: SleepTimerState.stopWhenSongFinished ? Theme.colors.primary : Theme.colors.secondary
            }
            Label {
                anchors.verticalCenter: parent.verticalCenter
                text: AppTexts.pick("播完当前歌曲后停止播放", "Stop when current song ends")
                textFormat: Text.PlainText
                font.pixelSize: 14
                color: Theme.colors.secondary
            }
        }
        background: Item {}
    }
}
