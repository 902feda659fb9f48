import QtQuick
import QtQuick.Controls
import Velloria

// Help: the maker's operation guide and FAQ, and the keyboard shortcuts.
RoutePage {
    id: page
    objectName: "helpPage"
    Accessible.role: Accessible.Pane
    Accessible.name: AppTexts.pick("帮助", "Help")

    HelpPageModel {
        id: help
    }

    SettingsPageScaffold {
        anchors.fill: parent
        title: AppTexts.pick("帮助", "Help")

        SettingsSection {
            SettingsRow {
                objectName: "operationGuideRow"
                navigation: true
                title: AppTexts.pick("操作说明", "Operation Guide")
                onClicked: help.openOperationGuide()
            }
            SettingsRow {
                objectName: "faqRow"
                navigation: true
                title: AppTexts.pick("常见问题", "FAQ")
                onClicked: help.openFaq()
            }
            SettingsRow {
                objectName: "shortcutsRow"
                navigation: true
                lastRow: true
                title: AppTexts.pick("快捷键", "Shortcuts")
                onClicked: AppRouter.push("/settings/helps/shortcuts")
            }
        }
    }
}
