import QtQuick
import QtQuick.Controls
import Velloria

// The theme type and primary colour, what the home page's played sections
// show, the now-playing cover style and the battery save mode; every choice
// applies at once. It leads to the custom background (default theme only)
// and to the lyrics style.
RoutePage {
    id: page
    objectName: "themeSettingsPage"
    Accessible.role: Accessible.Pane
    Accessible.name: AppTexts.pick("主题", "Theme")

    readonly property alias themeModel: themeState

    ThemeSettingsPageState {
        id: themeState
    }

    SettingsPageScaffold {
        anchors.fill: parent
        title: AppTexts.pick("主题", "Theme")

        SettingsSection {
            objectName: "globalSection"
            title: AppTexts.pick("全局", "Global")

            SettingsChoiceRow {
                objectName: "themeTypeRow"
                title: AppTexts.pick("类型", "Theme Type")
                value: themeState.themeTypeText
                choices: themeState.themeTypeChoices
                current: themeState.themeType
                onChosen: value => themeState.chooseThemeType(value)
            }
            SettingsChoiceRow {
                objectName: "primaryColorRow"
                title: AppTexts.pick("主题色", "Primary Color")
                choices: themeState.primaryColorChoices
                current: themeState.primaryColorIndex
                lastRow: !themeState.customBackgroundOffered
                onChosen: value => themeState.choosePrimaryColor(value)
                accessory: Rectangle {
                    objectName: "primaryColorSwatch"
                    anchors.verticalCenter: parent ? parent.verticalCenter : undefined
                    width: 20
                    height: 20
                    radius: 5
                    color: themeState.primaryColorSwatch
                }
            }
            SettingsRow {
                objectName: "customBackgroundRow"
                visible: themeState.customBackgroundOffered
                title: AppTexts.pick("自定义背景", "Custom Background")
                navigation: true
                lastRow: true
                onClicked: AppRouter.push("/settings/theme/custom_background")
            }
        }

        SettingsSection {
            title: AppTexts.pick("首页", "Home Page")

            SettingsChoiceRow {
                objectName: "homeSuggestionRow"
                title: AppTexts.pick("最近播放与最常播放", "Recently and Frequently Played")
                value: themeState.homeSuggestionTypeText
                choices: themeState.homeSuggestionTypeChoices
                current: themeState.homeSuggestionType
                lastRow: true
                onChosen: value => themeState.chooseHomeSuggestionType(value)
            }
        }

        SettingsSection {
            title: AppTexts.pick("播放页", "Now Playing Page")

            SettingsChoiceRow {
                objectName: "coverStyleRow"
                title: AppTexts.pick("封面", "Cover Style")
                value: themeState.albumCoverStyleText
                choices: themeState.albumCoverStyleChoices
                current: themeState.albumCoverStyle
                onChosen: value => themeState.chooseAlbumCoverStyle(value)
            }
            SettingsRow {
                objectName: "lyricStyleRow"
                title: AppTexts.pick("歌词", "Lyrics Style")
                navigation: true
                lastRow: true
                onClicked: AppRouter.push("/settings/theme/lyric")
            }
        }

        SettingsSection {
            SettingsSwitchRow {
                objectName: "powerSaveRow"
                title: AppTexts.pick("省电模式", "Battery Save Mode")
                description: AppTexts.pick(
                    "省电模式下将禁用封面等组件的循环动画以降低 CPU 占用。",
                    "In power saving mode, the looping animations of components such as covers will be disabled to reduce CPU usage.")
                on: themeState.powerSaveMode
                lastRow: true
                onSwitched: value => themeState.setPowerSaveMode(value)
            }
        }
    }
}
