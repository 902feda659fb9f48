import QtQuick
import Velloria

// A non-scrolling grid of square cells at most 100 px wide in a rounded box.
Rectangle {
    id: grid
    property var tiles: []
    property color boxColor: "#1F000000"
    property color tileColor: "#62FFFFFF"
    signal triggered(string key)

    readonly property int columns: Math.max(1, Math.ceil(width / 100))
    readonly property real cell: width / columns

    height: Math.ceil(tiles.length / columns) * cell
    radius: 10
    color: boxColor

    Flow {
        anchors.fill: parent

        Repeater {
            model: grid.tiles
            delegate: SongActionTile {
                required property var modelData
                objectName: "songMenuTile_" + modelData.key
                width: grid.cell
                height: grid.cell
                icon: modelData.icon
                label: modelData.label
                disabled: !modelData.enabled
                tileColor: grid.tileColor
                mirrorIcon: modelData.key === "add" && Qt.application.layoutDirection === Qt.RightToLeft
                onActivated: grid.triggered(modelData.key)
            }
        }
    }
}
