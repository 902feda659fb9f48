import QtQuick
import QtQuick.Controls
import Velloria

// How lyrics look on the now-playing views: the current line's colour, the
// size and whether empty lines are dropped, beside a preview of a sample
// lyric in that style (above the settings in portrait).
RoutePage {
    id: page
    objectName: "lyricStyleSettingsPage"
    Accessible.role: Accessible.Pane
    Accessible.name: AppTexts.pick("歌词样式", "Lyrics style")

    readonly property alias styleModel: styleState
    readonly property bool landscape: ScreenLayoutNotifier.landscape

    LyricStyleSettingsPageState {
        id: styleState
        overlay: ModalOverlayNotifier
    }

    function openColorSheet() {
        ModalOverlayNotifier.show(colorSheet, { styleModel: styleState })
    }

    Component {
        id: colorSheet
        LyricColorSheet {}
    }

    Component {
        id: previewBox
        LyricStylePreview {
            styleModel: styleState
            bottomInset: page.landscape ? Metrics.pageBottomPadding : 0
            freeHeight: list.height
        }
    }

    PageScaffold {
        anchors.fill: parent
        title: AppTexts.pick("歌词样式", "Lyrics style")

        Row {
            anchors.fill: parent

            Loader {
                objectName: "landscapePreview"
                active: page.landscape
                visible: active
                // No height: the preview keeps its own, 300 at most.
                width: active ? parent.width / 2 : 0
                sourceComponent: previewBox
            }

            Flickable {
                id: list
                objectName: "lyricStyleList"
                width: page.landscape ? parent.width / 2 : parent.width
                height: parent.height
                contentWidth: width
                contentHeight: column.implicitHeight + 40 + Metrics.pageBottomPadding
                boundsBehavior: Flickable.StopAtBounds
                clip: true

                Column {
                    id: column
                    y: 20
                    width: list.width
                    spacing: 20

                    Loader {
                        objectName: "portraitPreview"
                        active: !page.landscape
                        visible: active
                        width: parent.width
                        sourceComponent: previewBox
                    }

                    SettingsSection {
                        SettingsSwitchRow {
                            objectName: "ignoreEmptyLineRow"
                            title: AppTexts.pick("忽略空行", "Ignore empty line")
                            on: styleState.ignoreEmptyLine
                            onSwitched: value => styleState.setIgnoreEmptyLine(value)
                        }
                        SettingsRow {
                            objectName: "lyricColorRow"
                            title: AppTexts.pick("当前歌词颜色", "Current lyric color")
                            navigation: true
                            onClicked: page.openColorSheet()
                            accessory: Rectangle {
                                objectName: "lyricColorSwatch"
                                anchors.verticalCenter: parent ? parent.verticalCenter : undefined
                                width: 20
                                height: 20
                                radius: 5
                                color: styleState.lyricColor
                            }
                        }
                        SettingsChoiceRow {
                            objectName: "textSizeRow"
                            title: AppTexts.pick("歌词字体大小", "Font size")
                            value: styleState.textSizeText
                            choices: styleState.textSizeChoices
                            current: styleState.textSizeIndex
                            lastRow: true
                            onChosen: value => styleState.chooseTextSize(value)
                        }
                    }
                }
            }
        }
    }
}
