import QtQuick
import QtQuick.Controls
import Velloria

// Which song sources are downloaded after start-up, and at which quality.
// The song lists can number in the thousands, so the "Playlist" rows are the
// delegates of the page's list itself and are made only as they scroll in.
RoutePage {
    id: page
    objectName: "autoDownloadSettingsPage"
    Accessible.role: Accessible.Pane
    Accessible.name: AppTexts.pick("自动下载", "Download When Launched")

    readonly property alias downloadModel: downloadState
    readonly property color groupColor: "#14FFFFFF"

    AutoDownloadSettingsState {
        id: downloadState
    }

    PageScaffold {
        anchors.fill: parent
        title: AppTexts.pick("自动下载", "Download When Launched")

        ListView {
            id: list
            objectName: "settingsList"
            anchors.fill: parent
            topMargin: 20
            bottomMargin: Metrics.pageBottomPadding
            boundsBehavior: Flickable.StopAtBounds
            clip: true
            reuseItems: true
            model: downloadState.entries

            header: Item {
                width: list.width
                height: playlistTitle.implicitHeight + 6

                Label {
                    id: playlistTitle
                    x: 32
                    width: parent.width - 64
                    text: AppTexts.pick("歌单", "Playlist")
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    font.pixelSize: 13
                    color: Theme.colors.onSurfaceVariant
                }
            }

            delegate: Item {
                id: entry
                required property int index
                required property string entryKey
                required property string title
                required property int kind
                required property bool on
                required property string description

                width: list.width
                height: row.implicitHeight

                Rectangle {
                    x: 16
                    width: parent.width - 32
                    height: parent.height
                    color: page.groupColor
                }

                SettingsSwitchRow {
                    id: row
                    objectName: "autoDownloadEntry_" + entry.entryKey
                    x: 16
                    width: parent.width - 32
                    title: (entry.kind === AutoDownloadEntriesModel.Starred ? "\u2665  "
                            : entry.kind === AutoDownloadEntriesModel.Frequent ? "\u2605  "
                            : "\u266B  ") + entry.title
                    description: entry.description
                    on: entry.on
                    lastRow: entry.index === list.count - 1
                    onSwitched: value => downloadState.switchEntry(entry.entryKey, value)
                }
            }

            footer: Item {
                width: list.width
                height: qualitySection.implicitHeight + 20

                SettingsSection {
                    id: qualitySection
                    objectName: "autoDownloadQualitySection"
                    y: 20
                    width: parent.width
                    title: AppTexts.pick("下载音质", "Download Audio Quality")

                    Repeater {
                        model: downloadState.qualities
                        delegate: SettingsCheckRow {
                            required property var modelData
                            required property int index
                            objectName: "autoDownloadQuality" + modelData.quality
                            title: modelData.label
                            checked: modelData.selected
                            lastRow: index === downloadState.qualities.length - 1
                            onClicked: downloadState.chooseQuality(modelData.quality)
                        }
                    }
                }
            }
        }
    }
}
