import QtQuick
import QtQuick.Controls
import Velloria

// The copies of one duplicate group, best first: each card lists the reasons
// to keep it and the command that removes its file on the server, the part
// that differs from the other copies' commands highlighted.
RoutePage {
    id: page
    objectName: "duplicateDetailPage"
    Accessible.role: Accessible.Pane
    Accessible.name: AppTexts.pick("详情", "Details")

    readonly property alias detailModel: candidates

    DuplicateDetailModel {
        id: candidates
        routeArgs: page.routeArgs
        overlay: ModalOverlayNotifier
    }

    PageScaffold {
        anchors.fill: parent
        title: AppTexts.pick("详情", "Details")

        ListView {
            id: list
            objectName: "duplicateCandidateList"
            anchors.fill: parent
            leftMargin: 16
            rightMargin: 16
            topMargin: 12
            spacing: 12
            model: candidates
            clip: true
            reuseItems: true
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar {}
            Accessible.role: Accessible.List
            Accessible.name: AppTexts.pick("重复歌曲", "Duplicate songs")

            header: Item {
                width: list.width - list.leftMargin - list.rightMargin
                height: notice.implicitHeight + 12
                ToolNotice {
                    id: notice
                    width: parent.width
                    text: AppTexts.pick("在服务端删除歌曲后，记得手动同步应用数据哦～",
                        "After deleting the song on the server, remember to manually synchronize the application data~")
                }
            }

            delegate: ToolSongCard {
                id: card
                required property int index
                required property string songId
                required property string heading
                required property string addTime
                required property var reasons
                required property string command
                required property int highlightStart
                required property int highlightEnd
                required property bool copied
                objectName: "candidateCard" + index
                width: ListView.view.width - list.leftMargin - list.rightMargin
                headingText: heading
                addTimeText: addTime
                headingLines: 2

                Repeater {
                    model: card.reasons
                    delegate: Row {
                        required property string modelData
                        spacing: 6
                        Label {
                            text: "\u2713"
                            font.pixelSize: 14
                            font.bold: true
                            color: "#4CAF50"
                        }
                        Label {
                            objectName: "reasonText"
                            text: parent.modelData
                            textFormat: Text.PlainText
                            font.pixelSize: 13
                            color: Theme.colors.onSurface
                        }
                    }
                }

                Rectangle {
                    visible: card.command.length > 0
                    width: parent.width
                    implicitHeight: commandText.implicitHeight + 16
                    height: visible ? implicitHeight : 0
                    radius: 6
                    color: Theme.colors.surfaceVariant

                    TextEdit {
                        id: commandText
                        objectName: "commandText"
                        x: 8
                        y: 8
                        width: parent.width - 16
                        text: card.command
                        textFormat: TextEdit.PlainText
                        readOnly: true
                        selectByMouse: true
                        wrapMode: TextEdit.WrapAnywhere
                        font.family: "monospace"
                        font.pixelSize: 13
                        color: Theme.colors.onSurfaceVariant
                        selectionColor: Theme.colors.primary
                        selectedTextColor: Theme.colors.onPrimary
                        Accessible.role: Accessible.EditableText
                        Accessible.name: AppTexts.pick("删除命令", "Delete command")

                        CommandHighlighter {
                            document: commandText.textDocument
                            start: card.highlightStart
                            end: card.highlightEnd
                        }
                    }
                }

                buttons: [
                    ToolCardButton {
                        objectName: "copyButton"
                        visible: card.command.length > 0
                        glyphName: "copy"
                        label: AppTexts.pick("复制", "Copy")
                        glyphColor: card.copied ? Theme.colors.primary : Theme.colors.onSurfaceVariant
                        onClicked: candidates.copyCommand(card.index)
                    },
                    ToolCardButton {
                        objectName: "playButton"
                        glyphName: "play"
                        label: AppTexts.pick("播放", "Play")
                        onClicked: candidates.play(card.index)
                    },
                    ToolCardButton {
                        objectName: "addToPlaylistButton"
                        glyphName: "add"
                        label: AppTexts.pick("添加到歌单", "Add to Playlist")
                        onClicked: candidates.addToPlaylist(card.index)
                    }
                ]
                endButtons: [
                    ToolCardButton {
                        objectName: "detailsButton"
                        glyphName: "info"
                        label: AppTexts.pick("详情", "Details")
                        onClicked: candidates.openDetails(card.index)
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
