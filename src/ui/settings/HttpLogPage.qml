import QtQuick
import QtQuick.Controls
import Velloria

// The last exchange with the lyric service, as copied when the page opened
// or was refreshed. Addresses, headers and the body are selectable, so that
// the user can copy them; secrets were masked when the exchange was kept.
RoutePage {
    id: page
    objectName: "httpLogPage"
    Accessible.role: Accessible.Pane
    Accessible.name: AppTexts.pick("最新请求", "Latest Request")

    readonly property alias logModel: logState

    HttpLogPageState {
        id: logState
    }

    SettingsPageScaffold {
        anchors.fill: parent
        title: AppTexts.pick("最新请求", "Latest Request")
        actions: [
            ToolbarButton {
                objectName: "refreshButton"
                glyph: "\u21BB"
                caption: AppTexts.pick("刷新", "Refresh")
                label: AppTexts.pick("刷新", "Refresh")
                onClicked: logState.refresh()
            }
        ]

        Label {
            objectName: "noDataText"
            visible: !logState.hasData
            width: parent.width
            topPadding: 40
            horizontalAlignment: Text.AlignHCenter
            text: AppTexts.pick("暂无数据", "No Data")
            textFormat: Text.PlainText
            font.pixelSize: 15
            color: Theme.colors.onSurfaceVariant
        }

        Repeater {
            model: logState.sections

            SettingsSection {
                id: logSection
                required property var modelData
                objectName: "httpLogSection_" + modelData.key
                title: modelData.title

                Item {
                    width: parent.width
                    implicitHeight: (logSection.modelData.selectable ? selectable.implicitHeight
                                                          : plain.implicitHeight) + 24

                    TextEdit {
                        id: selectable
                        objectName: "httpLogText"
                        visible: logSection.modelData.selectable
                        x: 16
                        y: 12
                        width: parent.width - 32
                        text: logSection.modelData.text
                        textFormat: TextEdit.PlainText
                        readOnly: true
                        selectByMouse: true
                        wrapMode: TextEdit.WrapAnywhere
                        font.pixelSize: 14
                        color: Theme.colors.onSurface
                        selectionColor: Theme.colors.primary
                        selectedTextColor: Theme.colors.onPrimary
                        Accessible.role: Accessible.EditableText
                        Accessible.name: logSection.modelData.title
                    }
                    Label {
                        id: plain
                        visible: !logSection.modelData.selectable
                        x: 16
                        y: 12
                        width: parent.width - 32
                        text: logSection.modelData.text
                        textFormat: Text.PlainText
                        wrapMode: Text.WrapAnywhere
                        font.pixelSize: 14
                        color: Theme.colors.onSurface
                    }
                }
            }
        }
    }
}
