import QtQuick
import QtQuick.Controls
import Velloria

// The albums page's sort menu: a title row, then the orders in rows of two
// compact entries; the stored order is greyed.
Menu {
    id: menu
    objectName: "albumSortMenu"

    property AlbumGridModel albums: null

    width: 480

    function glyphOf(entry) {
        const base = entry.icon === "clock" ? "\u25F7" : entry.icon === "calendar" ? "\u25A6" : "A"
        return base + (entry.ascending ? "\u2191" : "\u2193")
    }

    Column {
        width: menu.availableWidth

        Label {
            width: parent.width
            height: 36
            leftPadding: 12
            verticalAlignment: Text.AlignVCenter
            text: AppTexts.pick("请选择排序方式", "Please Select Sorting Method")
            font.pixelSize: 13
            color: Theme.colors.onSurfaceVariant
        }

        Grid {
            anchors.horizontalCenter: parent.horizontalCenter
            columns: 2
            spacing: 4
            bottomPadding: 4

            Repeater {
                model: menu.albums ? menu.albums.sortMenu : []

                ToolButton {
                    id: sortEntry
                    required property var modelData
                    required property int index
                    objectName: "albumSort" + modelData.sort
                    width: (menu.availableWidth - 12) / 2
                    height: 40
                    enabled: modelData.enabled
                    Accessible.name: modelData.title
                    onClicked: {
                        menu.close()
                        menu.albums.setAlbumSortType(modelData.sort)
                    }
                    contentItem: Row {
                        spacing: 8
                        opacity: sortEntry.enabled ? 1 : 0.4
                        Label {
                            anchors.verticalCenter: parent.verticalCenter
                            width: 30
                            text: menu.glyphOf(sortEntry.modelData)
                            font.pixelSize: 15
                            color: Theme.colors.onSurface
                        }
                        Label {
                            anchors.verticalCenter: parent.verticalCenter
                            width: sortEntry.availableWidth - 38
                            text: sortEntry.modelData.title
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            font.pixelSize: 13
                            color: Theme.colors.onSurface
                        }
                    }
                    background: Rectangle {
                        radius: 8
                        color: Theme.colors.onSurface
                        opacity: sortEntry.down ? 0.12 : sortEntry.hovered ? 0.06 : 0
                    }
                }
            }
        }
    }
}
