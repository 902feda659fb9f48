import QtQuick
import QtQuick.Controls
import Velloria

// The current-line colours as a sheet: each row a swatch and its name, the
// saved one checked. Every row can be chosen, the checked one too.
ModalPanel {
    id: sheet
    objectName: "lyricColorSheet"

    property var styleModel: null
    readonly property var rows: styleModel ? styleModel.colorChoices : []

    title: AppTexts.pick("当前歌词颜色", "Current lyric color")
    showHandle: true

    ListView {
        id: list
        objectName: "lyricColorList"
        anchors.fill: parent
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        bottomMargin: Metrics.bottomSafeInset
        model: sheet.rows
        focus: true
        keyNavigationEnabled: true

        delegate: ItemDelegate {
            id: row
            required property var modelData
            required property int index

            objectName: "lyricColorRow" + index
            width: ListView.view.width
            height: 48
            leftPadding: 16
            rightPadding: 16
            focusPolicy: Qt.StrongFocus
            Accessible.name: modelData.label
            Accessible.role: Accessible.RadioButton
            Accessible.checkable: true
            Accessible.checked: modelData.checked
            onClicked: sheet.styleModel.chooseColor(index)

            background: Rectangle {
                color: Theme.colors.onSurface
                opacity: row.down ? 0.12 : (row.visualFocus || row.hovered ? 0.06 : 0)
            }

            contentItem: Row {
                spacing: 12

                Rectangle {
                    anchors.verticalCenter: parent.verticalCenter
                    width: 24
                    height: 24
                    radius: 6
                    color: row.modelData.color
                    border.width: 1
                    border.color: Qt.rgba(Theme.colors.onSurface.r, Theme.colors.onSurface.g,
                                          Theme.colors.onSurface.b, 0.2)
                }
                Label {
                    width: parent.width - 24 - 12 - 12 - check.width
                    height: 48
                    verticalAlignment: Text.AlignVCenter
                    text: row.modelData.label
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    font.pixelSize: 16
                    color: Theme.colors.onSurface
                }
                Label {
                    id: check
                    objectName: "lyricColorCheck"
                    width: 18
                    height: 48
                    verticalAlignment: Text.AlignVCenter
                    opacity: row.modelData.checked ? 1 : 0
                    text: "\u2713"
                    font.pixelSize: 18
                    color: Theme.colors.primary
                }
            }
        }
    }
}
