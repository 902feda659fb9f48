import QtQuick
import QtQuick.Controls
import Velloria

// One song row: the number or the playing mark, the title, the marks and
// tags and the artist and album; the "more" button at the end.
ItemDelegate {
    id: tile

    required property int index
    required property string songId
    required property string numberText
    required property int discNumber
    required property string title
    required property string subtitle
    required property string tagText
    required property bool unknownSize
    required property bool starred
    required property bool downloaded
    required property bool unplayed
    required property bool current
    required property bool playing
    required property bool selected
    required property bool playable

    property bool multiSelect: false
    property bool powerSaveMode: true

    signal tapped(int index)
    signal menuRequested(int index)

    readonly property color accent: unknownSize ? "#FF9800" : Theme.colors.primary
    readonly property color tagBorder: unknownSize ? "#FF9800" : Qt.rgba(Theme.colors.primary.r, Theme.colors.primary.g, Theme.colors.primary.b, 0.7)
    readonly property bool reacts: multiSelect || playable

    height: 64
    padding: 0
    hoverEnabled: reacts
    objectName: "songTile_" + index
    Accessible.name: title + ", " + subtitle
    Accessible.role: Accessible.ListItem
    onClicked: if (tile.reacts) tile.tapped(tile.index)

    background: Rectangle {
        color: tile.current ? "#1F000000" : (tile.hovered ? Qt.rgba(0.5, 0.5, 0.5, 0.08) : "transparent")
    }

    contentItem: Item {
        Item {
            id: leading
            x: 8
            width: 30
            height: parent.height

            Label {
                anchors.centerIn: parent
                visible: !tile.multiSelect && !(tile.current && tile.playing)
                text: tile.numberText
                textFormat: Text.PlainText
                font.pixelSize: 14
                color: tile.current ? tile.accent : (tile.unplayed ? "#4CAF50" : Theme.colors.secondary)

                Loader {
                    active: tile.discNumber > 0
                    anchors.left: parent.right
                    anchors.bottom: parent.top
                    anchors.bottomMargin: -6
                    sourceComponent: Rectangle {
                        width: 12
                        height: 12
                        radius: 6
                        color: Qt.rgba(Theme.colors.primary.r, Theme.colors.primary.g, Theme.colors.primary.b, 0.5)
                        Text {
                            anchors.centerIn: parent
                            text: tile.discNumber
                            font.pixelSize: 8
                            color: "white"
                        }
                    }
                }
            }

            // The playing mark and the check box are made only in the rows
            // that show them: a scrolled list sets up every other row again
            // and again.
            Loader {
                anchors.centerIn: parent
                active: !tile.multiSelect && tile.current && tile.playing
                sourceComponent: LevelBars {
                    still: tile.powerSaveMode
                    color: tile.accent
                }
            }

            Loader {
                anchors.centerIn: parent
                active: tile.multiSelect
                sourceComponent: rowCheck
            }
        }

        Component {
            id: rowCheck

            AbstractButton {
                objectName: "rowCheck"
                width: 28
                height: 28
                checkable: false
                Accessible.role: Accessible.CheckBox
                Accessible.checked: tile.selected
                Accessible.name: AppTexts.pick("选择", "Select") + " " + tile.title
                onClicked: tile.tapped(tile.index)
                contentItem: Text {
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    text: tile.selected ? "\u2611" : "\u2610"
                    textFormat: Text.PlainText
                    font.pixelSize: 22
                    color: Theme.colors.primary
                }
            }
        }

        Column {
            anchors.left: leading.right
            anchors.leftMargin: 8
            anchors.right: more.left
            anchors.rightMargin: 4
            anchors.verticalCenter: parent.verticalCenter
            spacing: 4

            Label {
                width: parent.width
                text: tile.title
                textFormat: Text.PlainText
                font.pixelSize: 16
                elide: Text.ElideRight
                color: tile.current ? tile.accent : (!tile.playable ? "#9E9E9E" : Theme.colors.onSurface)
            }

            Row {
                width: parent.width
                spacing: 4

                Text {
                    visible: tile.starred
                    anchors.verticalCenter: parent.verticalCenter
                    text: "\u2665"
                    textFormat: Text.PlainText
                    font.pixelSize: 12
                    color: "#F44336"
                    Accessible.name: AppTexts.pick("已收藏", "Favourite")
                }
                Text {
                    visible: tile.downloaded
                    anchors.verticalCenter: parent.verticalCenter
                    text: "\u2913"
                    textFormat: Text.PlainText
                    font.pixelSize: 12
                    color: "#4CAF50"
                    Accessible.name: AppTexts.pick("已下载", "Downloaded")
                }
                Rectangle {
                    visible: tile.tagText.length > 0
                    anchors.verticalCenter: parent.verticalCenter
                    width: tags.implicitWidth + 8
                    height: tags.implicitHeight + 2
                    radius: 6
                    color: "transparent"
                    border.color: tile.tagBorder
                    border.width: 1
                    Text {
                        id: tags
                        objectName: "tagText"
                        anchors.centerIn: parent
                        text: tile.tagText
                        textFormat: Text.PlainText
                        font.pixelSize: 10
                        color: tile.accent
                    }
                }
                Label {
                    width: Math.max(0, parent.width - x)
                    anchors.verticalCenter: parent.verticalCenter
                    text: tile.subtitle
                    textFormat: Text.PlainText
                    font.pixelSize: 12
                    elide: Text.ElideRight
                    color: Theme.colors.secondary
                }
            }
        }

        ToolButton {
            id: more
            objectName: "moreButton"
            anchors.right: parent.right
            anchors.rightMargin: 4
            anchors.verticalCenter: parent.verticalCenter
            width: tile.multiSelect ? 0 : 36
            visible: !tile.multiSelect
            text: "\u22EF"
            font.pixelSize: 18
            Accessible.name: AppTexts.pick("更多", "More")
            onClicked: tile.menuRequested(tile.index)
        }
    }
}
