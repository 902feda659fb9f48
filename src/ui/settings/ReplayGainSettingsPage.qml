import QtQuick
import QtQuick.Controls
import Velloria

// Replay gain on or off, which gain is preferred, and the preamplifier. The
// preference and preamplifier sections show only while replay gain is on.
RoutePage {
    id: page
    objectName: "replayGainSettingsPage"
    Accessible.role: Accessible.Pane
    Accessible.name: AppTexts.pick("回放增益", "Replay Gain")

    readonly property alias gainModel: gainState

    ReplayGainSettingsPageState {
        id: gainState
    }

    SettingsPageScaffold {
        anchors.fill: parent
        title: AppTexts.pick("回放增益", "Replay Gain")

        SettingsSection {
            SettingsSwitchRow {
                objectName: "enableReplayGainRow"
                title: AppTexts.pick("启用回放增益", "Enable Replay Gain")
                description: AppTexts.pick(
                    "启用回放增益，可以让音量更加平衡。\n回放增益标签可通过 foobar2000 等软件添加。",
                    "Enabling replay gain can make the volume more balanced. Replay gain tags can be added through software like foobar2000.")
                on: gainState.enable
                lastRow: true
                onSwitched: value => gainState.setEnable(value)
            }
        }

        SettingsSection {
            objectName: "preferSection"
            visible: gainState.enable
            title: AppTexts.pick("偏好设置", "Prefer Settings")

            SettingsSwitchRow {
                objectName: "preferAlbumGainRow"
                title: AppTexts.pick("优先应用专辑回放增益", "Prefer Album Replay Gain")
                on: gainState.preferAlbumGain
                onSwitched: value => gainState.setPreferAlbumGain(value)
            }
            SettingsSwitchRow {
                objectName: "preferTrackGainRow"
                title: AppTexts.pick("优先应用音轨回放增益", "Prefer Track Replay Gain")
                description: AppTexts.pick(
                    "专辑回放增益可以更好地还原创作者想要表达的情感。\nfoobar2000 等软件扫描专辑回放增益时是将专辑内所有音轨合并为一个音频文件分析的，因此若您的曲库中专辑数据不全，则分析结果可能并不准确。",
                    "Album replay gain can better restore the emotions that the creator wants to express.\nWhen software like foobar2000 scans for album replay gain, it analyzes by merging all tracks in the album into one audio file. Therefore, if the album data in your music library is incomplete, the analysis results may not be accurate.")
                on: gainState.preferTrackGain
                lastRow: true
                onSwitched: value => gainState.setPreferTrackGain(value)
            }
        }

        SettingsSection {
            objectName: "preampSection"
            visible: gainState.enable
            title: AppTexts.pick("前置放大器", "Preamplifier")
            actionText: AppTexts.pick("重置", "Reset")
            onActionTriggered: gainState.resetPreAmplification()

            SettingsSliderRow {
                objectName: "preampRow"
                title: AppTexts.pick("预设值", "Value")
                valueText: gainState.preAmplificationText
                description: AppTexts.pick(
                    "回放增益会使安静的音乐音量变大，流行音乐的音量变小，您可通过前置放大器微调音量大小。",
                    "Replay gain will increase the volume of quiet music and decrease the volume of pop music. You can fine-tune the volume through the preamplifier.")
                from: -15
                to: 15
                stepSize: 0.1
                value: gainState.preAmplification
                lastRow: true
                onMoved: value => gainState.movePreAmplification(value)
                onCommitted: value => gainState.commitPreAmplification(value)
            }
        }
    }
}
