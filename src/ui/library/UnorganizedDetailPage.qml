import QtQuick
import QtQuick.Controls
import Velloria

// The songs of one artist whose file lies at an unusual folder depth, each
// with its path to copy and move on the server.
RoutePage {
    id: page
    objectName: "unorganizedDetailPage"
    Accessible.role: Accessible.Pane
    Accessible.name: AppTexts.pick("未整理歌曲检测", "Unorganized Songs Detection")

    readonly property alias unorganizedModel: songs

    UnorganizedDetailModel {
        id: songs
        routeArgs: page.routeArgs
        overlay: ModalOverlayNotifier
    }

    PageScaffold {
        anchors.fill: parent
        title: AppTexts.pick("未整理歌曲检测", "Unorganized Songs Detection")

        ListView {
            id: list
            objectName: "unorganizedSongList"
            anchors.fill: parent
            leftMargin: 16
            rightMargin: 16
            topMargin: 12
            spacing: 12
            model: songs
            clip: true
            reuseItems: true
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar {}
            Accessible.role: Accessible.List
            Accessible.name: AppTexts.pick("未整理歌曲", "Unorganized songs")

            header: Item {
                width: list.width - list.leftMargin - list.rightMargin
                height: notice.implicitHeight + 12
                ToolNotice {
                    id: notice
                    width: parent.width
                    text: AppTexts.pick("移动服务端歌曲后，记得手动同步应用数据哦～",
                        "After moving the song on the server, remember to manually synchronize the application data~")
                }
            }

            delegate: ToolSongCard {
                id: card
                required property int index
                required property string heading
                required property string addTime
                required property string path
                objectName: "unorganizedCard" + index
                width: ListView.view.width - list.leftMargin - list.rightMargin
                headingText: heading
                addTimeText: addTime
                headingLines: 1

                Rectangle {
                    visible: card.path.length > 0
                    width: parent.width
                    implicitHeight: pathText.implicitHeight + 16
                    height: visible ? implicitHeight : 0
                    radius: 6
                    color: Theme.colors.surfaceVariant

                    TextEdit {
                        id: pathText
                        objectName: "pathText"
                        x: 8
                        y: 8
                        width: parent.width - 16
                        text: card.path
                        textFormat: TextEdit.PlainText
                        readOnly: true
                        selectByMouse: true
                        wrapMode: TextEdit.WrapAnywhere
                        font.pixelSize: 13
                        color: Theme.colors.onSurfaceVariant
                        selectionColor: Theme.colors.primary
                        selectedTextColor: Theme.colors.onPrimary
                        Accessible.role: Accessible.EditableText
                        Accessible.name: AppTexts.pick("路径", "Path")
                    }
                }

                buttons: [
                    ToolCardButton {
                        objectName: "copyButton"
                        visible: card.path.length > 0
                        glyphName: "copy"
                        label: AppTexts.pick("复制", "Copy")
                        onClicked: songs.copyPath(card.index)
                    },
                    ToolCardButton {
                        objectName: "playButton"
                        glyphName: "play"
                        label: AppTexts.pick("播放", "Play")
                        onClicked: songs.play(card.index)
                    }
                ]
                endButtons: [
                    ToolCardButton {
                        objectName: "detailsButton"
                        glyphName: "info"
                        label: AppTexts.pick("详情", "Details")
                        onClicked: songs.openDetails(card.index)
                    }
                ]
            }

            footer: ListEndFooter {
                width: list.width - list.leftMargin - list.rightMargin
                aboveBar: true
            }
        }
    }
}
