import QtQuick
import Velloria

// From how many minutes a track is long audio, and what playback does with
// long tracks; every change is stored at once.
RoutePage {
    id: page
    objectName: "longAudioSettingsPage"
    Accessible.role: Accessible.Pane
    Accessible.name: AppTexts.pick("长音频", "Long Audio")

    LongAudioSettingsState {
        id: longAudio
        overlay: ModalOverlayNotifier
    }

    SettingsPageScaffold {
        anchors.fill: parent
        title: AppTexts.pick("长音频", "Long Audio")

        SettingsSection {
            title: AppTexts.pick("长音频判定条件", "Long Audio Determination Condition")
            SettingsFieldRow {
                objectName: "minutesRow"
                lastRow: true
                title: AppTexts.pick("时长大于 ", "Duration longer than ")
                hint: AppTexts.pick("请输入时长", "Please enter duration")
                suffix: AppTexts.pick(" 分钟", " minutes")
                text: longAudio.minutesText
                validator: RegularExpressionValidator { regularExpression: /[0-9]*/ }
                inputMethodHints: Qt.ImhDigitsOnly
                onEdited: value => longAudio.editMinutes(value)
            }
        }

        SettingsSection {
            SettingsSwitchRow {
                objectName: "excludeLongAudioRow"
                title: AppTexts.pick("播放时忽略长音频", "Ignore long audio during playback")
                on: longAudio.excludeLongAudio
                onSwitched: value => longAudio.excludeLongAudio = value
            }
            SettingsSwitchRow {
                objectName: "saveLongAudioProgressRow"
                lastRow: true
                title: AppTexts.pick("单独保存长音频的播放进度",
                                     "Save playback progress of long audio separately")
                on: longAudio.saveLongAudioProgress
                onSwitched: value => longAudio.saveLongAudioProgress = value
            }
        }
    }
}
