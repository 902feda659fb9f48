import QtQuick
import QtQuick.Controls
import Velloria

// The feedback type, then a mail to the maker or an issue on the project's
// page. Asking three times without a type reveals the way to the latest log.
RoutePage {
    id: page
    objectName: "feedbackPage"
    Accessible.role: Accessible.Pane
    Accessible.name: AppTexts.pick("反馈与建议", "Feedback and Suggestions")

    readonly property alias feedbackModel: feedback

    FeedbackPageState {
        id: feedback
        overlay: ModalOverlayNotifier
    }

    SettingsPageScaffold {
        anchors.fill: parent
        title: AppTexts.pick("反馈与建议", "Feedback and Suggestions")
        actions: [
            ToolbarButton {
                objectName: "latestLogButton"
                visible: feedback.showsLatestLog
                glyph: "\u2630"
                caption: AppTexts.pick("最新日志", "Latest Log")
                label: AppTexts.pick("最新日志", "Latest Log")
                onClicked: AppRouter.pushPage("LatestLogPage")
            }
        ]

        SettingsSection {
            title: AppTexts.pick("类型", "Type")

            Repeater {
                model: feedback.typeChoices

                SettingsRow {
                    id: typeRow
                    required property var modelData
                    required property int index
                    objectName: "feedbackType_" + modelData.value
                    lastRow: index === feedback.typeChoices.length - 1
                    title: modelData.label
                    Accessible.role: Accessible.RadioButton
                    Accessible.checkable: true
                    Accessible.checked: feedback.chosenType === modelData.value
                    onClicked: feedback.chosenType = modelData.value
                    accessory: Label {
                        anchors.verticalCenter: parent ? parent.verticalCenter : undefined
                        visible: feedback.chosenType === typeRow.modelData.value
                        text: "\u2713"
                        font.pixelSize: 16
                        color: Theme.colors.primary
                    }
                }
            }
        }

        Column {
            x: 16
            width: parent.width - 32
            spacing: 12

            DialogButton {
                objectName: "sendMailButton"
                width: parent.width
                text: AppTexts.pick("通过邮件发送", "Send by Email")
                Accessible.name: text
                onClicked: feedback.sendFeedbackMail()
            }
            DialogButton {
                objectName: "issueButton"
                width: parent.width
                fillColor: Theme.colors.surfaceVariant
                labelColor: Theme.colors.onSurface
                text: AppTexts.pick("在 Github 上提 Issue", "Issue on Github")
                Accessible.name: text
                onClicked: feedback.openIssuePage()
            }
        }
    }
}
