import QtQuick
import QtQuick.Controls
import Velloria

// The lyric-ending and list-ending tips and the quote service that can stand
// in for the latter. Everything waits for "Save"; the categories page edits
// the same state.
RoutePage {
    id: page
    objectName: "customContentSettingsPage"
    Accessible.role: Accessible.Pane
    Accessible.name: AppTexts.pick("自定义内容", "Custom Content")

    readonly property alias contentModel: contentState

    CustomContentSettingsPageState {
        id: contentState
        overlay: ModalOverlayNotifier
        quotes: QuoteNotifier
        // A variable link changes the text behind the field's back.
        onLyricEndingTextChanged: {
            if (lyricField.text !== lyricEndingText)
                lyricField.text = lyricEndingText
        }
    }

    Component.onCompleted: {
        lyricField.text = contentState.lyricEndingText
        listField.text = contentState.listEndingText
    }

    SettingsPageScaffold {
        anchors.fill: parent
        title: AppTexts.pick("自定义内容", "Custom Content")
        actions: [
            ToolbarButton {
                objectName: "saveButton"
                glyph: "\u2713"
                caption: AppTexts.pick("保存", "Save")
                label: AppTexts.pick("保存", "Save")
                onClicked: contentState.save()
            }
        ]

        SettingsSection {
            title: AppTexts.pick("控制栏歌词结束提示", "Lyric Ending Tips")
            SettingsFieldRow {
                id: lyricField
                objectName: "lyricEndingRow"
                lastRow: true
                title: AppTexts.pick("请输入", "Please Enter")
                hint: "End"
                richDescription: true
                description: AppTexts.pick("支持以下变量：", "Support the following variables:")
                             + "<br><a href=\"{nTitle}\">{nTitle}</a>"
                             + AppTexts.pick(" - 下一曲歌曲名", " - Next Song Title")
                             + "<br><a href=\"{nArtist}\">{nArtist}</a>"
                             + AppTexts.pick(" - 下一曲歌手名", " - Next Song Artist")
                             + "<br><a href=\"{nAlbum}\">{nAlbum}</a>"
                             + AppTexts.pick(" - 下一曲专辑名", " - Next Song Album")
                onEdited: value => contentState.lyricEndingText = value
                onLinkActivated: link => contentState.appendVariable(link)
            }
        }

        SettingsSection {
            title: AppTexts.pick("「到底啦」提示", "List Ending Tips")
            SettingsFieldRow {
                id: listField
                objectName: "listEndingRow"
                title: AppTexts.pick("请输入", "Please Enter")
                hint: AppTexts.pick("到底啦", "End")
                onEdited: value => contentState.listEndingText = value
            }
            SettingsSwitchRow {
                objectName: "hitokotoSwitchRow"
                lastRow: !contentState.quoteOn
                title: AppTexts.pick("使用一言接口", "Hitokoto API")
                description: contentState.quoteOn
                             ? ""
                             : AppTexts.pick("使用一言接口后，自定义内容将失效",
                                             "After using the Hitokoto API, custom content will be invalid")
                on: contentState.quoteOn
                onSwitched: value => contentState.quoteOn = value
            }
            SettingsRow {
                objectName: "hitokotoConfigRow"
                visible: contentState.quoteOn
                lastRow: true
                navigation: true
                title: AppTexts.pick("接口配置", "API Configuration")
                richDescription: true
                description: AppTexts.pick("接口数据来自 ", "API data from ")
                             + "<a href=\"site\">" + contentState.website + "</a> "
                onLinkActivated: contentState.openHitokotoWebsite()
                onClicked: AppRouter.pushPage("HitokotoTypePage", {contentState: contentState})
            }
        }
    }
}
