import QtQuick
import QtQuick.Controls
import Velloria

// The pinned bar above a song list: "Play All" with the count, the locate,
// multi-select and play-mode buttons; in multi-select mode "Select All"
// and "Finished".
Item {
    id: header

    property int count: 0
    property bool isShuffle: false
    property bool multiSelect: false
    property bool allRowsSelected: false
    property bool showLocate: false

    signal playAll()
    signal playModeToggled(bool shuffle)
    signal locate()
    signal toggleMultiSelect()
    signal selectAll()

    readonly property color labelColor: Theme.dark ? "white" : "black"
    // Opaque under every theme: the rows scroll under the pinned bar, and
    // their text must not show through its title.
    readonly property color fill: Theme.appBar

    height: 68

    // Round at the top only: a rounded fill with its lower corners covered.
    Rectangle {
        anchors.fill: parent
        radius: 15
        color: header.fill
    }
    Rectangle {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: 15
        color: header.fill
    }

    Item {
        anchors.fill: parent
        anchors.leftMargin: 12
        anchors.rightMargin: 8
        visible: !header.multiSelect

        AbstractButton {
            id: playAllButton
            objectName: "playAllButton"
            anchors.left: parent.left
            anchors.right: actions.left
            anchors.verticalCenter: parent.verticalCenter
            height: parent.height
            Accessible.name: playAllTitle.text
            onClicked: header.playAll()

            contentItem: Row {
                spacing: 8
                Rectangle {
                    anchors.verticalCenter: parent.verticalCenter
                    width: 26
                    height: 26
                    radius: 13
                    color: Theme.colors.primary
                    Text {
                        anchors.centerIn: parent
                        anchors.horizontalCenterOffset: 1
                        text: "\u25B6"
                        font.pixelSize: 12
                        color: Theme.colors.onPrimary
                    }
                }
                Label {
                    id: playAllTitle
                    anchors.verticalCenter: parent.verticalCenter
                    width: Math.min(implicitWidth, playAllButton.width - 34 - countLabel.implicitWidth)
                    text: header.isShuffle ? AppTexts.pick("随机播放", "Shuffle Play")
                                           : AppTexts.pick("全部播放", "Play All")
                    font.pixelSize: 18
                    font.bold: true
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    color: header.labelColor
                }
                Label {
                    id: countLabel
                    anchors.verticalCenter: parent.verticalCenter
                    text: AppTexts.pick(" (共" + header.count + "首)", " (Total " + header.count + ")")
                    font.pixelSize: 12
                    color: "#9E9E9E"
                }
            }
        }

        Row {
            id: actions
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            spacing: 2

            ToolbarButton {
                objectName: "locateButton"
                visible: header.showLocate
                glyph: "\u25C9"
                label: AppTexts.pick("定位", "Locate")
                onClicked: header.locate()
            }
            ToolbarButton {
                objectName: "multiSelectButton"
                glyph: "\u2611"
                label: AppTexts.pick("多选", "Multi-select")
                onClicked: header.toggleMultiSelect()
            }
            ToolbarButton {
                objectName: "playModeButton"
                glyph: header.isShuffle ? "\u21C4" : "\u2630"
                label: header.isShuffle ? AppTexts.pick("随机播放", "Shuffle")
                                        : AppTexts.pick("顺序播放", "In order")
                onClicked: header.playModeToggled(!header.isShuffle)
            }
        }
    }

    Item {
        anchors.fill: parent
        anchors.leftMargin: 12
        anchors.rightMargin: 12
        visible: header.multiSelect

        AbstractButton {
            objectName: "selectAllButton"
            anchors.left: parent.left
            anchors.verticalCenter: parent.verticalCenter
            height: parent.height
            Accessible.name: AppTexts.pick("全选", "Select All")
            onClicked: header.selectAll()
            contentItem: Row {
                spacing: 8
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: header.allRowsSelected ? "\u2611" : "\u2610"
                    font.pixelSize: 20
                    color: header.labelColor
                }
                Label {
                    anchors.verticalCenter: parent.verticalCenter
                    text: AppTexts.pick("全选", "Select All")
                    font.pixelSize: 16
                    color: header.labelColor
                }
            }
        }

        Button {
            objectName: "finishedButton"
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            flat: true
            text: AppTexts.pick("完成", "Finished")
            Accessible.name: text
            onClicked: header.toggleMultiSelect()
        }
    }
}
