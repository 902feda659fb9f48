import QtQuick
import QtQuick.Controls
import Velloria

// The keys the menu bar and the window bind, read only.
RoutePage {
    id: page
    objectName: "shortcutsPage"
    Accessible.role: Accessible.Pane
    Accessible.name: AppTexts.pick("快捷键", "Shortcuts")

    SettingsPageScaffold {
        anchors.fill: parent
        title: AppTexts.pick("快捷键", "Shortcuts")

        Repeater {
            model: KeyboardShortcuts.pageSections

            SettingsSection {
                id: section
                required property var modelData
                title: modelData.title

                Repeater {
                    model: section.modelData.rows

                    SettingsRow {
                        required property var modelData
                        required property int index
                        objectName: "shortcutRow"
                        tappable: false
                        lastRow: index === section.modelData.rows.length - 1
                        title: modelData.action
                        value: modelData.keys
                        description: modelData.description
                    }
                }
            }
        }
    }
}
