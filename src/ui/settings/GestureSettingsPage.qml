import QtQuick
import Velloria

// The double-tap gestures of the player bar; each switch is stored at once.
RoutePage {
    id: page
    objectName: "gestureSettingsPage"
    Accessible.role: Accessible.Pane
    Accessible.name: AppTexts.pick("增强手势", "Enhanced Gestures")

    GestureSettingsState { id: gestures }

    SettingsPageScaffold {
        anchors.fill: parent
        title: AppTexts.pick("增强手势", "Enhanced Gestures")

        SettingsSection {
            title: AppTexts.pick("控制栏", "Control Bar")
            SettingsSwitchRow {
                objectName: "doubleTapBarCoverRow"
                title: AppTexts.pick("双击封面收藏歌曲", "Double Tap Cover to Favorite Song")
                on: gestures.doubleTapBarCover
                onSwitched: value => gestures.doubleTapBarCover = value
            }
            SettingsSwitchRow {
                objectName: "doubleTapBarLyricRow"
                title: AppTexts.pick("双击歌词切换翻译/下一句",
                                     "Double Tap Lyric to Toggle Translation/Next Line")
                on: gestures.doubleTapBarLyric
                onSwitched: value => gestures.doubleTapBarLyric = value
            }
            SettingsSwitchRow {
                objectName: "doubleTapNowPlayingListRow"
                lastRow: true
                title: AppTexts.pick("双击列表图标跳转播放列表",
                                     "Double Tap List Icon to Jump to Playing List")
                on: gestures.doubleTapNowPlayingList
                onSwitched: value => gestures.doubleTapNowPlayingList = value
            }
        }
    }
}
