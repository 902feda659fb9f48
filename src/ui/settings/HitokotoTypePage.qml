import QtQuick
import QtQuick.Controls
import Velloria

// The quote categories, pushed from the custom content page with its state:
// switching a category edits that page's working list, in switching order.
RoutePage {
    id: page
    objectName: "hitokotoTypePage"
    Accessible.role: Accessible.Pane
    Accessible.name: AppTexts.pick("「一言」接口配置", "Hitokoto Type Selector")

    property CustomContentSettingsPageState contentState: null

    SettingsPageScaffold {
        anchors.fill: parent
        title: AppTexts.pick("「一言」接口配置", "Hitokoto Type Selector")

        SettingsSection {
            title: AppTexts.pick("类型（可多选）", "Type (Multiple Choice)")

            Repeater {
                model: page.contentState ? page.contentState.categoryChoices : []

                SettingsSwitchRow {
                    required property var modelData
                    required property int index
                    objectName: "hitokotoType_" + modelData.code
                    lastRow: index === page.contentState.categoryChoices.length - 1
                    title: modelData.label
                    on: page.contentState.categories.indexOf(modelData.code) >= 0
                    onSwitched: value => page.contentState.setCategoryOn(modelData.code, value)
                }
            }
        }
    }
}
