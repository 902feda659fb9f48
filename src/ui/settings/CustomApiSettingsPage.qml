import QtQuick
import QtQuick.Controls
import Velloria

// The user's own lyric, cover and song-detail services and the lyric
// translation. Switches and menus are stored at once; the text fields wait
// for "Save" in the toolbar, which shows while there are unsaved edits.
RoutePage {
    id: page
    objectName: "customApiSettingsPage"
    Accessible.role: Accessible.Pane
    Accessible.name: AppTexts.pick("自定义 API", "Custom API")

    readonly property alias apiModel: apiState
    readonly property bool baidu: apiState.translationType === 2
    readonly property bool google: apiState.translationType === 1
    readonly property string baiduPlatform: "https://fanyi-api.baidu.com"

    CustomApiSettingsPageState {
        id: apiState
        overlay: ModalOverlayNotifier
        onFieldsSaved: {
            for (const row of page.fieldRows())
                row.text = apiState.fieldText(row.key)
        }
    }

    function fieldRows() {
        return [authField, lyricField, confirmField, coverField, detailField, pathField,
                appIdField, appKeyField, googleField, baiduField]
    }

    // Back on top (from the log page, say): the lyric service may have been
    // called meanwhile.
    StackView.onActivated: apiState.refreshLastRequest()

    // The fields are filled once, when the page is made; typing goes to the
    // page's state as edits.
    Component.onCompleted: {
        for (const row of fieldRows()) {
            const field = row
            field.text = apiState.fieldText(field.key)
            field.edited.connect(value => apiState.editField(field.key, value))
        }
    }

    SettingsPageScaffold {
        anchors.fill: parent
        title: AppTexts.pick("自定义 API", "Custom API")
        actions: [
            ToolbarButton {
                objectName: "saveButton"
                visible: apiState.unsavedEdits
                glyph: "\u2713"
                caption: AppTexts.pick("保存", "Save")
                label: AppTexts.pick("保存", "Save")
                onClicked: apiState.save()
            }
        ]

        SettingsSection {
            SettingsSwitchRow {
                objectName: "preferServerApiRow"
                title: AppTexts.pick("优先使用音乐服务接口", "Prefer Server API")
                description: AppTexts.pick("开启后仅在音乐服务接口无数据时才会从自定义 API 获取数据，关闭后则会调转优先级。",
                                           "Only use custom API when server API has no data. If turned off, the priority will be reversed.")
                on: apiState.preferServerApi
                onSwitched: value => apiState.preferServerApi = value
            }
            SettingsFieldRow {
                id: authField
                key: "authentication"
                secret: true
                lastRow: true
                title: AppTexts.pick("验证信息", "Authentication Info")
                hint: AppTexts.pick("可选", "Optional")
                richDescription: true
                description: AppTexts.pick(
                    "验证信息将作为请求头的<b> Authorization </b>字段进行传输，更多信息请查阅<a href=\"docs\">自定义 API 文档</a>",
                    "Authentication info will be sent as the <b> Authorization </b>header. For more info, please refer to <a href=\"docs\">the custom API documentation.</a>")
                onLinkActivated: apiState.openDocumentation()
            }
        }

        SettingsSection {
            title: AppTexts.pick("歌词接口", "Lyric API")
            SettingsFieldRow {
                id: lyricField
                key: "lyricUrl"
                lastRow: !apiState.hasLastRequest
                title: AppTexts.pick("地址", "Address")
                hint: "https://lyrics.example.com/api/search"
            }
            SettingsRow {
                objectName: "lastRequestRow"
                visible: apiState.hasLastRequest
                lastRow: true
                navigation: true
                title: AppTexts.pick("上次请求信息", "Last Request Info")
                onClicked: AppRouter.push("/http_info")
            }
        }

        SettingsSection {
            title: AppTexts.pick("歌词确认接口", "Lyric Confirm API")
            SettingsFieldRow {
                id: confirmField
                key: "lyricConfirmUrl"
                lastRow: true
                title: AppTexts.pick("地址", "Address")
                hint: "https://lyrics.example.com/api/confirm"
                description: AppTexts.pick("用户点击切换歌词页面的保存按钮后触发此请求.",
                                           "The API will be called when the user confirms the lyrics.")
            }
        }

        SettingsSection {
            title: AppTexts.pick("封面接口", "Cover API")
            SettingsFieldRow {
                id: coverField
                key: "coverUrl"
                title: AppTexts.pick("地址", "Address")
                hint: "https://covers.example.com/api/cover"
            }
            SettingsSwitchRow {
                objectName: "albumCoverRow"
                title: AppTexts.pick("加载专辑封面", "Load Album Cover")
                on: apiState.requestAlbumCover
                onSwitched: value => apiState.requestAlbumCover = value
            }
            SettingsSwitchRow {
                objectName: "artistImageRow"
                lastRow: true
                title: AppTexts.pick("加载歌手图片", "Load Artist Avatar")
                on: apiState.requestArtistImage
                onSwitched: value => apiState.requestArtistImage = value
            }
        }

        SettingsSection {
            title: AppTexts.pick("歌曲详情接口", "Song Detail API")
            SettingsFieldRow {
                id: detailField
                key: "songDetailUrl"
                title: AppTexts.pick("地址", "Address")
                hint: "https://music.example.com/song"
            }
            SettingsFieldRow {
                id: pathField
                key: "songDetailPathRegex"
                lastRow: true
                title: AppTexts.pick("路径替换", "Path Replacement")
                hint: "pattern,replacement"
                description: apiState.pathPreview
            }
        }

        SettingsSection {
            title: AppTexts.pick("翻译接口", "Translation API")
            SettingsChoiceRow {
                objectName: "targetLanguageRow"
                title: AppTexts.pick("目标语言", "Target Language")
                value: apiState.targetLanguageText
                choices: apiState.targetLanguageChoices
                current: apiState.targetLanguage
                onChosen: value => apiState.targetLanguage = value
            }
            SettingsChoiceRow {
                objectName: "translationTypeRow"
                lastRow: !page.baidu && !page.google
                title: AppTexts.pick("类型", "Type")
                value: apiState.translationTypeText
                choices: apiState.translationTypeChoices
                current: apiState.translationType
                onChosen: value => apiState.translationType = value
            }
            SettingsFieldRow {
                id: googleField
                objectName: "googleUrlRow"
                key: "translationGoogleUrl"
                visible: page.google
                lastRow: true
                title: AppTexts.pick("服务地址", "Service Address")
                hint: AppTexts.pick("留空则使用默认地址", "Leave empty for the default address")
            }
            SettingsFieldRow {
                id: appIdField
                objectName: "appIdRow"
                key: "translationAppId"
                visible: page.baidu
                title: "App ID"
                hint: AppTexts.pick("请输入", "Please Enter")
            }
            SettingsFieldRow {
                id: appKeyField
                objectName: "appKeyRow"
                key: "translationAppKey"
                visible: page.baidu
                secret: true
                title: AppTexts.pick("密钥", "App Key")
                hint: AppTexts.pick("请输入", "Please Enter")
                richDescription: true
                description: AppTexts.pick(
                    "百度翻译需要用户前往<a href=\"baidu\">" + page.baiduPlatform + "</a>申请 APP ID 后才能使用。",
                    "Baidu Translation requires users to apply for an APP ID on <a href=\"baidu\">" + page.baiduPlatform + "</a>.")
                onLinkActivated: apiState.openLink(page.baiduPlatform)
            }
            SettingsFieldRow {
                id: baiduField
                objectName: "baiduUrlRow"
                key: "translationBaiduUrl"
                visible: page.baidu
                lastRow: true
                title: AppTexts.pick("服务地址", "Service Address")
                hint: AppTexts.pick("留空则使用默认地址", "Leave empty for the default address")
            }
        }
    }
}
