import QtQuick
import QtQuick.Controls
import Velloria

// The settings overview: the switches store at once, the other tiles open
// the detailed pages, a menu, a dialog or the account actions.
RoutePage {
    id: page
    objectName: "settingsPage"
    Accessible.role: Accessible.Pane
    Accessible.name: AppTexts.pick("设置", "Settings")

    readonly property alias overviewModel: overview

    SettingsOverviewModel {
        id: overview
        syncNotifier: ServerSyncNotifier
    }

    Component {
        id: logoutDialog
        ConfirmDialog {
            objectName: "logoutDialog"
            message: AppTexts.pick("退出登录后，将清除所有本地数据，包括下载的音乐。是否继续?",
                                   "After logging out, all local data, including downloaded music, will be cleared. Do you want to continue?")
            showCancel: true
            confirmColor: Theme.colors.error
            confirmTextColor: Theme.colors.onError
            onConfirm: overview.logout()
            onCancel: ModalOverlayNotifier.close()
        }
    }

    SettingsPageScaffold {
        anchors.fill: parent
        title: AppTexts.pick("设置", "Settings")

        SettingsSection {
            title: AppTexts.pick("传输与下载", "Transmission")
            SettingsSwitchRow {
                objectName: "offlineModeRow"
                title: AppTexts.pick("离线模式", "Offline Mode")
                on: overview.forceOfflineMode
                onSwitched: value => overview.forceOfflineMode = value
            }
            SettingsSwitchRow {
                objectName: "cacheWhenPlayingRow"
                title: AppTexts.pick("边听边存", "Cache When Playing")
                on: overview.saveWhenStreaming
                onSwitched: value => overview.saveWhenStreaming = value
            }
            SettingsChoiceRow {
                objectName: "maxCacheSizeRow"
                visible: overview.showMaxCacheSize
                title: AppTexts.pick("音乐缓存限额", "Max Cache Size")
                value: overview.cacheLimitText
                choices: overview.cacheLimitMenu
                current: overview.cacheLimit
                onChosen: value => overview.chooseCacheLimit(value)
            }
            SettingsRow {
                objectName: "onlineQualityRow"
                visible: overview.showOnlineMusicQuality
                navigation: true
                title: AppTexts.pick("在线音乐音质", "Online Music Quality")
                onClicked: AppRouter.push("/settings/audio_quality")
            }
            SettingsRow {
                objectName: "autoDownloadRow"
                lastRow: true
                navigation: true
                title: AppTexts.pick("自动下载", "Download When Launched")
                onClicked: AppRouter.push("/settings/transform/auto_download")
            }
        }

        SettingsSection {
            title: AppTexts.pick("播放", "Play")
            SettingsSwitchRow {
                objectName: "loopPlaybackRow"
                title: AppTexts.pick("循环播放", "Loop Playback")
                on: overview.loopMode
                onSwitched: value => overview.loopMode = value
            }
            SettingsSwitchRow {
                objectName: "playWhenLaunchedRow"
                title: AppTexts.pick("启动后自动播放", "Play When Launched")
                on: overview.autoPlayOnStart
                onSwitched: value => overview.autoPlayOnStart = value
            }
            SettingsRow {
                objectName: "sleepTimerRow"
                title: AppTexts.pick("定时停止播放", "Sleep Timer")
                value: overview.sleepTimerText
                onClicked: overview.openSleepTimer()
            }
            SettingsRow {
                objectName: "replayGainRow"
                visible: overview.showReplayGain
                navigation: true
                title: AppTexts.pick("回放增益", "Replay Gain")
                onClicked: AppRouter.push("/settings/replay_gain")
            }
            SettingsRow {
                objectName: "longAudioRow"
                lastRow: true
                navigation: true
                title: AppTexts.pick("长音频", "Long Audio")
                onClicked: AppRouter.push("/settings/long_audio")
            }
        }

        SettingsSection {
            id: more
            objectName: "moreSection"
            title: AppTexts.pick("更多", "More")

            Repeater {
                model: [
                    { key: "theme", zh: "主题", en: "Theme", route: "/settings/theme" },
                    { key: "lyrics", zh: "歌词", en: "Lyrics", route: "/settings/lyrics" },
                    { key: "customContent", zh: "自定义内容", en: "Custom Content", route: "/settings/custom_content" },
                    { key: "customApi", zh: "自定义 API", en: "Custom API", route: "/settings/custom_api" },
                    { key: "storage", zh: "存储空间管理", en: "Storage Management", route: "/settings/storage" },
                    { key: "help", zh: "帮助", en: "Help", route: "/settings/helps" },
                    { key: "about", zh: "关于", en: "About", route: "/settings/about" }
                ]
                delegate: SettingsRow {
                    required property var modelData
                    required property int index
                    objectName: modelData.key + "Row"
                    lastRow: index === 6
                    navigation: true
                    title: AppTexts.pick(modelData.zh, modelData.en)
                    onClicked: AppRouter.push(modelData.route)
                }
            }
        }

        SettingsSection {
            title: AppTexts.pick("音乐库", "Music Library")
            SettingsRow {
                objectName: "syncNowRow"
                enabled: !overview.syncRunning
                opacity: enabled ? 1 : 0.5
                title: AppTexts.pick("立即同步", "Sync Now")
                onClicked: overview.syncNow()
            }
            SettingsSwitchRow {
                objectName: "incrementalSyncRow"
                visible: overview.showIncrementalSync
                title: AppTexts.pick("增量同步", "Incremental Sync")
                on: overview.incrementalSync
                onSwitched: value => overview.incrementalSync = value
            }
            SettingsRow {
                objectName: "serverUrlRow"
                visible: overview.showServerUrlConfig
                navigation: true
                title: AppTexts.pick("连接线路配置", "Server URL Config")
                onClicked: AppRouter.push("/settings/host")
            }
            SettingsRow {
                objectName: "changePasswordRow"
                navigation: true
                title: AppTexts.pick("登录密码调整", "Change Password")
                onClicked: overview.changePassword()
            }
            SettingsRow {
                objectName: "logoutRow"
                lastRow: true
                navigation: true
                title: AppTexts.pick("退出登录", "Logout")
                description: overview.logoutDescription
                onClicked: ModalOverlayNotifier.show(logoutDialog, {}, { centeredInLandscape: true })
            }
        }
    }
}
