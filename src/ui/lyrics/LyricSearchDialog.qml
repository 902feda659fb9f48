import QtQuick
import QtQuick.Controls
import Velloria

// "Switch Lyrics": searches lyrics for the song that was playing when it
// opened, shows each result as a page with a live preview, and saves the
// page the user settles on as the song's lyric. It can also disable the
// song's lyric and switch between the server and the custom lyric source.
ModalPanel {
    id: dialog
    objectName: "lyricSearchDialog"

    readonly property alias dialogState: searchState
    readonly property bool portrait: screen.height > screen.width
    readonly property bool stacked: screen.height > 600

    fixedHeight: portrait ? screen.height * 0.8 : undefined
    fixedWidth: ScreenLayoutNotifier.large ? undefined : screen.width * 0.8
    shownTitle: AppTexts.pick("切换歌词", "Switch Lyrics")

    LyricSearchDialogState {
        id: searchState
        Component.onCompleted: search()
    }

    header: Component {
        Item {
            implicitHeight: 44
            Row {
                id: titleRow
                anchors.left: parent.left
                anchors.leftMargin: 16
                anchors.right: saveButton.left
                anchors.rightMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                anchors.verticalCenterOffset: 4
                clip: true
                Label {
                    id: heading
                    anchors.baseline: itemTitle.baseline
                    text: AppTexts.pick("切换歌词", "Switch Lyrics")
                    textFormat: Text.PlainText
                    font.pixelSize: 18
                    font.weight: Font.Bold
                    color: Theme.colors.onSurface
                }
                Label {
                    id: itemTitle
                    width: Math.max(0, titleRow.width - heading.width)
                    text: " : " + searchState.itemTitle
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    font.pixelSize: 14
                    color: "#9E9E9E"
                }
            }
            Button {
                id: saveButton
                objectName: "lyricSearchSave"
                anchors.right: parent.right
                anchors.rightMargin: 16
                anchors.verticalCenter: parent.verticalCenter
                anchors.verticalCenterOffset: 4
                text: AppTexts.pick("保存", "Save")
                flat: true
                Accessible.name: text
                onClicked: searchState.useChosenLyricsResult()
            }
        }
    }

    Item {
        anchors.fill: parent

        Item {
            id: formArea
            x: 0
            y: 0
            width: dialog.stacked ? parent.width : Math.min(350, parent.width / 2)
            height: dialog.stacked ? form.implicitHeight + 16 + 8 : parent.height

            Column {
                id: form
                x: 16
                y: 16
                width: formArea.width - 32
                spacing: 8

                Row {
                    width: parent.width
                    spacing: 8
                    TextField {
                        id: titleField
                        objectName: "lyricSearchTitle"
                        width: parent.width - 80 - parent.spacing
                        placeholderText: AppTexts.pick("请输入歌曲名", "Enter song name")
                        text: searchState.titleText
                        onTextEdited: searchState.titleText = text
                        Keys.onReturnPressed: searchState.search()
                        Keys.onEnterPressed: searchState.search()
                        Accessible.name: AppTexts.pick("标题", "Title")
                    }
                    Button {
                        objectName: "lyricSearchButton"
                        width: 80
                        anchors.verticalCenter: titleField.verticalCenter
                        text: AppTexts.pick("搜索", "Search")
                        Accessible.name: text
                        onClicked: searchState.search()
                    }
                }
                Row {
                    width: parent.width
                    spacing: 8
                    TextField {
                        id: artistField
                        objectName: "lyricSearchArtist"
                        width: parent.width - 80 - parent.spacing
                        placeholderText: AppTexts.pick("请输入歌手名", "Enter artist name")
                        text: searchState.artistText
                        onTextEdited: searchState.artistText = text
                        Keys.onReturnPressed: searchState.search()
                        Keys.onEnterPressed: searchState.search()
                        Accessible.name: AppTexts.pick("歌手", "Artist")
                    }
                    Button {
                        objectName: "lyricSearchCancel"
                        width: 80
                        anchors.verticalCenter: artistField.verticalCenter
                        text: AppTexts.pick("取消", "Cancel")
                        Accessible.name: text
                        onClicked: searchState.cancel()
                    }
                }
                // One paragraph; the two choices are links in it.
                Text {
                    objectName: "lyricSearchLinks"
                    width: parent.width
                    wrapMode: Text.Wrap
                    textFormat: Text.StyledText
                    color: Theme.colors.onSurfaceVariant
                    linkColor: Theme.colors.primary
                    text: AppTexts.pick("没有合适的歌词？您可选择", "No suitable lyrics? You can choose ")
                          + "<a href=\"disable\">"
                          + AppTexts.pick("禁用当前歌曲的歌词", "Disable current song's lyrics") + "</a>"
                          + (searchState.showsSourceLink
                             ? AppTexts.pick("或", " or ") + "<a href=\"source\">"
                               + searchState.sourceLinkText + "</a>"
                             : "")
                          + "。"
                    Accessible.name: AppTexts.pick("没有合适的歌词？", "No suitable lyrics?")
                    onLinkActivated: link => {
                        if (link === "disable")
                            searchState.disableLyrics()
                        else
                            searchState.toggleSource()
                    }
                    HoverHandler {
                        cursorShape: parent.hoveredLink !== "" ? Qt.PointingHandCursor : Qt.ArrowCursor
                    }
                }
            }
        }

        Item {
            id: resultsArea
            objectName: "lyricSearchResults"
            x: dialog.stacked ? 0 : formArea.width
            y: dialog.stacked ? formArea.height : 0
            width: parent.width - x
            height: parent.height - y
            readonly property bool usable: width >= 50

            ProgressRing {
                objectName: "lyricSearchSpinner"
                anchors.centerIn: parent
                width: 40
                height: 40
                color: Theme.colors.primary
                visible: resultsArea.usable && searchState.loading
                running: visible
            }

            Label {
                objectName: "lyricSearchEmpty"
                anchors.centerIn: parent
                visible: resultsArea.usable && !searchState.loading && searchState.resultCount === 0
                text: AppTexts.pick("没有找到歌词", "No lyrics found")
                textFormat: Text.PlainText
                color: Theme.colors.onSurfaceVariant
            }

            ListView {
                id: pager
                objectName: "lyricSearchPager"
                anchors.fill: parent
                visible: resultsArea.usable && !searchState.loading && searchState.resultCount > 0
                orientation: ListView.Horizontal
                model: searchState
                clip: true
                snapMode: ListView.SnapOneItem
                highlightRangeMode: ListView.StrictlyEnforceRange
                readonly property real pageWidth: width * 0.75
                preferredHighlightBegin: (width - pageWidth) / 2
                preferredHighlightEnd: (width + pageWidth) / 2
                highlightMoveDuration: 200
                currentIndex: searchState.selected
                onCurrentIndexChanged: searchState.selected = currentIndex
                Accessible.role: Accessible.List
                Accessible.name: AppTexts.pick("歌词结果", "Lyric results")

                delegate: Item {
                    id: page
                    required property int index
                    required property string title
                    required property string artist
                    required property var lines
                    required property string plainText
                    width: pager.pageWidth
                    height: pager.height

                    Rectangle {
                        anchors.fill: parent
                        anchors.margins: 16
                        radius: 20
                        color: Theme.colors.surfaceVariant
                        clip: true

                        Column {
                            id: heading
                            x: 16
                            y: 16
                            width: parent.width - 32
                            Label {
                                width: parent.width
                                text: page.title
                                textFormat: Text.PlainText
                                elide: Text.ElideRight
                                font.pixelSize: 20
                                color: Theme.colors.onSurface
                            }
                            Label {
                                width: parent.width
                                text: page.artist
                                textFormat: Text.PlainText
                                elide: Text.ElideRight
                                font.pixelSize: 16
                                color: Theme.colors.onSurfaceVariant
                            }
                        }

                        LyricPreview {
                            anchors.top: heading.bottom
                            anchors.topMargin: 16
                            anchors.left: parent.left
                            anchors.right: parent.right
                            anchors.bottom: parent.bottom
                            anchors.bottomMargin: 16
                            lines: page.lines
                            plainText: page.plainText
                            style: searchState.style
                            currentIndex: searchState.lineIndexAt(page.index,
                                                                  searchState.previewPositionMs)
                        }
                    }
                }
            }

            // Marks the middle page; the pointer goes through to the pager.
            Rectangle {
                objectName: "lyricSearchFrame"
                visible: pager.visible
                anchors.centerIn: parent
                width: parent.width * 0.75 - 32
                height: parent.height - 16
                radius: 20
                color: "transparent"
                border.width: 2
                border.color: Theme.colors.primary
            }
        }
    }
}
