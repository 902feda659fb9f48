import QtQuick
import Velloria

// The main and the backup connection line of the current server; stored by
// "Save" in the toolbar.
RoutePage {
    id: page
    objectName: "serverAddressPage"
    Accessible.role: Accessible.Pane
    Accessible.name: AppTexts.pick("连接线路配置", "Connection")

    readonly property alias addressState: lines
    // What the toolbar's "Save" does.
    function save() {
        lines.save(mainField.text, backupField.text)
    }

    ServerAddressPageState {
        id: lines
        overlay: ModalOverlayNotifier
        onLinesChanged: {
            mainField.text = lines.mainLine
            backupField.text = lines.backupLine
        }
    }

    SettingsPageScaffold {
        anchors.fill: parent
        title: AppTexts.pick("连接线路配置", "Connection")
        actions: [
            ToolbarButton {
                objectName: "saveButton"
                glyph: "\u2713"
                caption: AppTexts.pick("保存", "Save")
                label: AppTexts.pick("保存", "Save")
                onClicked: page.save()
            }
        ]

        SettingsSection {
            SettingsFieldRow {
                id: mainField
                objectName: "mainLineRow"
                title: AppTexts.pick("主线路", "Main network")
                hint: AppTexts.pick("请输入主线路地址", "Please enter the main line address")
                text: lines.mainLine
            }
            SettingsFieldRow {
                id: backupField
                objectName: "backupLineRow"
                lastRow: true
                title: AppTexts.pick("备用线路", "Backup network")
                hint: AppTexts.pick("请输入备用线路地址", "Please enter the backup line address")
                text: lines.backupLine
                description: AppTexts.pick(
                    "在主线路无法连接时，将使用备用线路连接服务器。建议主线路配置为内网地址，备用线路配置为外网地址。",
                    "When the main line cannot be connected, the backup line will be used to connect to the server. It is recommended to configure the main line as the intranet address and the backup line as the extranet address.")
            }
        }
    }
}
