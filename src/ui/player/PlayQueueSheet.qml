import QtQuick
import QtQuick.Controls
import Velloria

// The play queue in play order, in a sheet of the modal overlay: a tap on a
// row plays it (or, on the current row, pauses and resumes), the button at a
// row's end removes it, the header cycles the play mode. The list keeps the
// current row in view when it opens and after every queue change.
ModalPanel {
    id: sheet
    objectName: "playQueueSheet"
    showHandle: true
    floating: false
    shownTitle: AppTexts.pick("播放列表", "Play Queue")

    property alias queueModel: queue
    property alias list: list
    // One row's height, measured from the prototype row after the first layout.
    property real rowHeight: 0

    function scrollQueueToCurrent() {
        const offset = queue.scrollOffset(rowHeight, list.height, Metrics.bottomSafeInset)
        if (offset < 0)
            return
        list.contentY = Math.max(0, Math.min(offset, Math.max(0, list.contentHeight
                                                                + list.bottomMargin - list.height)))
                        + list.originY
    }

    PlayQueueModel {
        id: queue
        onQueueChanged: Qt.callLater(sheet.scrollQueueToCurrent)
    }

    header: Component {
        Item {
            implicitHeight: 44

            MouseArea {
                id: titleGroup
                objectName: "playQueueTitle"
                anchors.left: parent.left
                anchors.leftMargin: 16
                anchors.right: modeButton.left
                anchors.top: parent.top
                anchors.bottom: parent.bottom
                Accessible.role: Accessible.Button
                Accessible.name: AppTexts.pick("播放列表", "Play Queue")
                onClicked: {
                    toTop.from = list.contentY
                    toTop.to = list.originY
                    toTop.start()
                }

                Row {
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 0
                    Text {
                        id: titleText
                        text: AppTexts.pick("播放列表", "Play Queue")
                        textFormat: Text.PlainText
                        font.pixelSize: 18
                        font.weight: 700
                        color: Theme.colors.onSurface
                    }
                    Text {
                        objectName: "playQueueCount"
                        anchors.baseline: titleText.baseline
                        text: "(" + queue.count + ")"
                        textFormat: Text.PlainText
                        color: Theme.colors.secondary
                    }
                }
            }

            AbstractButton {
                id: modeButton
                objectName: "playQueueModeButton"
                anchors.right: parent.right
                anchors.rightMargin: 16
                anchors.verticalCenter: parent.verticalCenter
                leftPadding: 4
                rightPadding: 4
                bottomPadding: 2
                Accessible.name: queue.playModeName
                onClicked: queue.cyclePlayMode()
                contentItem: Row {
                    spacing: 2
                    PlayerGlyph {
                        anchors.verticalCenter: parent.verticalCenter
                        name: ["repeat", "shuffle", "repeatOne"][queue.playMode] || "repeat"
                        size: 18
                        color: Theme.colors.onSurface
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: queue.playModeName
                        textFormat: Text.PlainText
                        color: Theme.colors.onSurface
                    }
                }
            }
        }
    }

    NumberAnimation {
        id: toTop
        target: list
        property: "contentY"
        duration: 300
        easing.type: Easing.Bezier
        easing.bezierCurve: [0, 0, 0.58, 1, 1, 1]
    }

    // The measure of every row: one line of text with the remove button.
    Item {
        id: prototype
        visible: false
        width: list.width
        // A standard one-line list row: 48 px at the least.
        height: Math.max(48, protoText.implicitHeight + 16, protoButton.implicitHeight)
        Text {
            id: protoText
            text: "PlaceHolder"
            font.pixelSize: 16
            color: Theme.dark ? "white" : "black"
        }
        ToolButton {
            id: protoButton
            icon.width: 20
            icon.height: 20
        }
        onHeightChanged: sheet.measureRow()
    }

    function measureRow() {
        if (rowHeight === 0 && prototype.height > 0) {
            rowHeight = prototype.height
            scrollQueueToCurrent()
        }
    }

    ListView {
        id: list
        objectName: "playQueueList"
        anchors.fill: parent
        clip: true
        model: queue
        reuseItems: true
        cacheBuffer: 0
        boundsBehavior: Flickable.StopAtBounds
        bottomMargin: Metrics.bottomSafeInset
        onHeightChanged: sheet.scrollQueueToCurrent()
        Component.onCompleted: sheet.measureRow()

        delegate: ItemDelegate {
            id: row
            required property int index
            required property string itemId
            required property string title
            required property string artist
            required property bool current
            required property bool playable

            objectName: "playQueueRow" + index
            width: ListView.view.width
            height: sheet.rowHeight > 0 ? sheet.rowHeight : implicitHeight
            leftPadding: 16
            rightPadding: 16
            topPadding: 0
            bottomPadding: 0
            enabled: true
            Accessible.name: title + (artist.trim().length > 0 ? " - " + artist : "")
            onClicked: {
                if (playable)
                    queue.tapRow(index, itemId)
            }

            readonly property color titleColor: current ? Theme.colors.primary
                                                        : (playable ? Theme.colors.onSurface
                                                                    : "#FF9E9E9E")
            readonly property color artistColor: current ? Theme.colors.primary
                                                         : Theme.colors.secondary
            readonly property string lineText: artist.trim().length > 0 ? " - " + artist : ""

            background: Rectangle {
                color: Theme.colors.onSurface
                opacity: row.down && row.playable ? 0.12 : 0
            }

            contentItem: Item {
                implicitHeight: 40

                Item {
                    id: mark
                    anchors.left: parent.left
                    anchors.verticalCenter: parent.verticalCenter
                    width: row.current && queue.playing ? 18 : 0
                    height: 20
                    visible: width > 0
                    LevelBars {
                        anchors.centerIn: parent
                        color: Theme.colors.primary
                        still: queue.powerSaveMode
                        scale: 0.8
                    }
                }

                Loader {
                    id: marqueeLoader
                    active: row.current
                    visible: active
                    anchors.left: mark.right
                    anchors.leftMargin: mark.width > 0 ? 4 : 0
                    anchors.right: removeButton.left
                    anchors.verticalCenter: parent.verticalCenter
                    sourceComponent: MarqueeText {
                        height: 22
                        speed: 20
                        loop: false
                        pause: 3000
                        centerWhenFits: false
                        content: Row {
                            Text {
                                text: row.title
                                textFormat: Text.PlainText
                                font.pixelSize: 16
                                color: row.titleColor
                            }
                            Text {
                                anchors.baseline: parent.children[0].baseline
                                text: row.lineText
                                textFormat: Text.PlainText
                                font.pixelSize: 12
                                color: row.artistColor
                            }
                        }
                    }
                }

                Row {
                    visible: !row.current
                    anchors.left: mark.right
                    anchors.leftMargin: mark.width > 0 ? 4 : 0
                    anchors.right: removeButton.left
                    anchors.verticalCenter: parent.verticalCenter
                    clip: true
                    Text {
                        id: plainTitle
                        width: Math.min(implicitWidth, parent.width)
                        text: row.title
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        font.pixelSize: 16
                        color: row.titleColor
                    }
                    Text {
                        anchors.baseline: plainTitle.baseline
                        width: Math.max(0, parent.width - plainTitle.width)
                        text: row.lineText
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        font.pixelSize: 12
                        color: row.artistColor
                    }
                }

                ToolButton {
                    id: removeButton
                    objectName: "playQueueRemove" + row.index
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    Accessible.name: AppTexts.pick("移除", "Remove")
                    onClicked: queue.removeRow(row.index, row.itemId)
                    contentItem: PlayerGlyph {
                        name: "close"
                        size: 20
                        color: Theme.colors.onSurface
                    }
                }
            }
        }
    }
}
