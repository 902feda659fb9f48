import QtQuick
import QtQuick.Controls
import Velloria

// Where the current lyric line shows outside the lyric views: the status-bar
// item and its width, the lyric notification, and the desktop lyric's look.
// While the page is shown the desktop lyric stays open and follows every
// change live.
RoutePage {
    id: page
    objectName: "lyricsSettingsPage"
    Accessible.role: Accessible.Pane
    Accessible.name: AppTexts.pick("歌词设置", "Lyric Settings")

    readonly property alias lyricsModel: lyricsState

    LyricsSettingsPageState {
        id: lyricsState
        windowHeight: page.Window.height > 0 ? page.Window.height : page.height
    }

    SettingsPageScaffold {
        anchors.fill: parent
        title: AppTexts.pick("歌词设置", "Lyric Settings")

        SettingsSection {
            objectName: "statusBarSection"

            SettingsSwitchRow {
                objectName: "statusBarLyricRow"
                title: AppTexts.pick("状态栏歌词", "Status Bar Lyric")
                on: lyricsState.statusBarLyric
                onSwitched: value => lyricsState.setStatusBarLyric(value)
            }
            SettingsSliderRow {
                objectName: "statusBarWidthRow"
                title: AppTexts.pick("状态栏歌词宽度", "Status Bar Lyric Width")
                valueText: lyricsState.statusBarWidthText
                description: AppTexts.pick("鼠标移到歌词上会自动显示歌曲控制按钮。",
                                           "Song control buttons will automatically appear when the mouse moves over the lyrics.")
                enabled: lyricsState.statusBarLyric
                from: 150
                to: 300
                stepSize: 1
                value: lyricsState.statusBarWidth
                lastRow: true
                onMoved: value => lyricsState.moveStatusBarWidth(value)
                onCommitted: value => lyricsState.commitStatusBarWidth(value)
            }
        }

        SettingsSection {
            SettingsSwitchRow {
                objectName: "lockLyricRow"
                title: AppTexts.pick("歌词通知", "Lyrics Notify")
                on: lyricsState.lockLyric
                lastRow: true
                onSwitched: value => lyricsState.setLockLyric(value)
            }
        }

        SettingsSection {
            objectName: "desktopLyricSection"
            visible: lyricsState.desktopLyric
            title: AppTexts.pick("桌面歌词", "Desktop Lyric")
            actionText: AppTexts.pick("重置配置", "Reset Configuration")
            onActionTriggered: lyricsState.resetDesktopLyric()

            SettingsChoiceRow {
                objectName: "displayTypeRow"
                title: AppTexts.pick("展示类型", "Display Type")
                value: lyricsState.displayTypeText
                choices: lyricsState.displayTypeChoices
                current: lyricsState.displayType
                onChosen: value => lyricsState.chooseDisplayType(value)
            }
            DesktopLyricSliderRow {
                objectName: "offsetRow"
                title: AppTexts.pick("高度", "Height")
                from: 0
                to: lyricsState.offsetMax
                value: lyricsState.offset
                onMoved: value => lyricsState.moveOffset(value)
            }
            DesktopLyricSliderRow {
                objectName: "opacityRow"
                title: AppTexts.pick("透明度", "Opacity")
                from: 0
                to: 1
                value: lyricsState.opacity
                onMoved: value => lyricsState.moveOpacity(value)
            }
            DesktopLyricSliderRow {
                objectName: "textSizeRow"
                title: AppTexts.pick("字号", "Font Size")
                from: 10
                to: 50
                value: lyricsState.textSize
                onMoved: value => lyricsState.moveTextSize(value)
            }
            Item {
                objectName: "textColorRow"
                width: parent ? parent.width : 0
                height: colorPicker.implicitHeight + 16

                Label {
                    id: colorTitle
                    x: 16
                    width: 80
                    anchors.verticalCenter: parent.verticalCenter
                    text: AppTexts.pick("颜色", "Color")
                    textFormat: Text.PlainText
                    font.pixelSize: 15
                    color: Theme.colors.onSurface
                }
                ColorSwatchPicker {
                    id: colorPicker
                    anchors.left: colorTitle.right
                    anchors.right: parent.right
                    anchors.rightMargin: 16
                    anchors.verticalCenter: parent.verticalCenter
                    selected: lyricsState.textColor
                    onColorChanged: picked => lyricsState.pickTextColor(picked)
                }
            }
        }
    }
}
