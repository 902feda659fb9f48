import QtQuick
import QtQuick.Controls
import Velloria

// The streaming quality on Wi-Fi, Navidrome's wait for transcoding and the
// format asked of a transcoding server. Each choice is stored at once.
RoutePage {
    id: page
    objectName: "audioQualitySettingsPage"
    Accessible.role: Accessible.Pane
    Accessible.name: AppTexts.pick("在线音乐音质", "Online Music Quality")

    readonly property alias qualityModel: qualityState

    AudioQualitySettingsPageState {
        id: qualityState
    }

    SettingsPageScaffold {
        anchors.fill: parent
        title: AppTexts.pick("在线音乐音质", "Online Music Quality")

        SettingsSection {
            objectName: "wifiQualitySection"
            title: AppTexts.pick("Wi-Fi 网络下播放音质", "Wifi network Audio Quality")

            Repeater {
                model: qualityState.wifiQualities
                delegate: SettingsCheckRow {
                    required property var modelData
                    required property int index
                    objectName: "wifiQuality" + modelData.quality
                    title: modelData.label
                    checked: modelData.selected
                    lastRow: index === qualityState.wifiQualities.length - 1
                    onClicked: qualityState.chooseWifiQuality(modelData.quality)
                }
            }
        }

        SettingsSection {
            objectName: "waitForTranscodeSection"
            visible: qualityState.waitForTranscodeOffered

            SettingsSwitchRow {
                objectName: "waitForTranscodeRow"
                title: AppTexts.pick("转码完成后播放", "Wait for Transcode")
                on: qualityState.waitForTranscode
                lastRow: true
                onSwitched: value => qualityState.setWaitForTranscode(value)
            }
        }

        SettingsSection {
            objectName: "transcodeFormatSection"
            title: AppTexts.pick("转码格式", "Transcode Format")

            SettingsCheckRow {
                objectName: "formatMp3Row"
                title: "MP3"
                checked: qualityState.mp3Chosen
                lastRow: !qualityState.aacOffered
                onClicked: qualityState.chooseMp3()
            }
            SettingsCheckRow {
                objectName: "formatAacRow"
                visible: qualityState.aacOffered
                title: "AAC"
                description: AppTexts.pick("AAC 格式可能需要服务端添加配置才能正常播放。",
                                           "The AAC format may require additional server configuration to play properly.")
                checked: qualityState.aacChosen
                lastRow: true
                onClicked: qualityState.chooseAac()
            }
        }
    }
}
