import QtQuick
import QtQuick.Controls
import Velloria

// What the current server last reported about itself and when the library
// was last synced; read when the sheet opens, nothing is fetched.
ModalPanel {
    id: sheet
    objectName: "serverStatusSheet"
    showHandle: true
    shownTitle: statusModel.title

    ServerStatusSheetModel { id: statusModel }

    component Cell: Column {
        property string label: ""
        property string value: ""
        width: (grid.width - grid.columnSpacing) / 2
        spacing: 4
        Accessible.role: Accessible.StaticText
        Accessible.name: label + ", " + value

        Label {
            width: parent.width
            text: parent.label
            textFormat: Text.PlainText
            elide: Text.ElideRight
            font.pixelSize: 13
            color: Theme.colors.onSurfaceVariant
        }
        Label {
            width: parent.width
            text: parent.value
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.pixelSize: 16
            color: Theme.colors.onSurface
        }
    }

    Flickable {
        anchors.fill: parent
        contentWidth: width
        contentHeight: grid.implicitHeight + 40
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        Grid {
            id: grid
            x: 20
            y: 20
            width: parent.width - 40
            columns: 2
            columnSpacing: 16
            rowSpacing: 20

            Cell {
                objectName: "serverStatusCell"
                label: AppTexts.pick("服务器状态", "Server Status")
                value: statusModel.status
            }
            Cell {
                objectName: "serverVersionCell"
                label: AppTexts.pick("服务器版本", "Server Version")
                value: statusModel.version
            }
            Cell {
                objectName: "scanTimeCell"
                label: AppTexts.pick("扫描时间", "Scanning Time")
                value: statusModel.scanTime
            }
            Cell {
                objectName: "updatedTimeCell"
                label: AppTexts.pick("更新时间", "Updated Time")
                value: statusModel.updatedTime
            }
        }
    }
}
