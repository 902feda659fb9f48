import QtQuick
import QtQuick.Controls
import Velloria

// The full-window now-playing panel above the page area. Always built; it
// slides up into view while the now-playing flag is set and down out of it
// when the flag clears, so opening shows the disc, lyric and bar current.
Item {
    id: panel
    objectName: "nowPlayingPanel"
    // The views other work adds: the lyric panel, the suggestion list, and
    // the dialogs and sheets the buttons open. None leaves its place empty.
    property Component lyricPanel: Component {
        LyricPanel {
            lyricPair: panelState.lyricPair
            accent: panelState.lyricColor
            adjuster: panelState.offsetAdjuster
            landscape: true
        }
    }
    property Component suggestionList: Component {
        NowPlayingSuggestionList { suggestions: panelSuggestions }
    }
    property var openAddToPlaylist: null
    property var openSongActions: null
    property var openQueue: null
    readonly property alias model: panelState
    // The "/now_playing" page shows now playing instead: the panel stays away.
    property bool inPlaceOfPage: false
    // 0: out of view below the window; 1: in view.
    property real shown: GlobalFlags.nowPlayingOpen && !inPlaceOfPage ? 1 : 0

    Behavior on shown {
        NumberAnimation {
            duration: 200
            easing.type: Easing.Bezier
            easing.bezierCurve: [0, 0, 0.58, 1, 1, 1]
        }
    }

    visible: shown > 0
    clip: true

    NowPlayingSuggestions {
        id: panelSuggestions
    }

    NowPlayingPanelModel {
        id: panelState
    }

    Rectangle {
        id: sheet
        objectName: "nowPlayingSheet"
        width: parent.width
        height: parent.height
        y: (1 - panel.shown) * parent.height
        color: "black"

        NowPlayingBackdrop {
            objectName: "nowPlayingBackdrop"
            anchors.fill: parent
            notifier: panelState.backdropImage
            fadeDuration: 500
        }

        Rectangle {
            anchors.fill: parent
            color: "black"
            opacity: Theme.dark ? 0.6 : 0.3
        }

        // Takes the pointer: nothing below the panel reacts through it.
        MouseArea {
            anchors.fill: parent
            hoverEnabled: true
            acceptedButtons: Qt.AllButtons
        }

        PlayerIconButton {
            objectName: "panelCloseButton"
            x: 90
            y: 12
            box: 28
            glyph: "collapse"
            glyphSize: 18
            color: "#99FFFFFF"
            fill: "#42000000"
            Accessible.name: AppTexts.pick("关闭", "Close")
            onClicked: panelState.close()
        }

        Item {
            id: bodyArea
            anchors.top: parent.top
            anchors.topMargin: 52
            anchors.bottom: panelBar.top
            anchors.left: parent.left
            anchors.right: parent.right

            Item {
                id: body
                objectName: "nowPlayingBody"
                anchors.centerIn: parent
                width: Math.min(1400, Math.max(0, parent.width - 128))
                height: Math.min(800, Math.max(0, parent.height - 20))

                Item {
                    id: leftHalf
                    width: parent.width / 2
                    height: parent.height

                    Item {
                        anchors.fill: parent
                        anchors.bottomMargin: 64

                        AlbumDiscView {
                            objectName: "albumDisc"
                            anchors.fill: parent
                            visible: panelState.shownPane === 0
                            cover: panelState.discSource
                            cardCover: panelState.cardSource
                            square: panelState.squareCover
                            discRotation: panelState.discRotation
                        }

                        Loader {
                            objectName: "suggestionPane"
                            anchors.fill: parent
                            anchors.margins: 16
                            anchors.leftMargin: 32
                            anchors.rightMargin: 32
                            visible: panelState.shownPane === 1
                            sourceComponent: panel.suggestionList
                        }
                    }

                    Row {
                        id: actions
                        anchors.bottom: parent.bottom
                        anchors.left: parent.left
                        anchors.right: parent.right
                        anchors.leftMargin: 32
                        anchors.rightMargin: 32
                        height: 48
                        spacing: (width - 4 * 40) / 3

                        PlayerIconButton {
                            objectName: "addToPlaylistButton"
                            glyph: "add"
                            color: "#99FFFFFF"
                            enabled: panelState.hasSong
                            Accessible.name: AppTexts.pick("添加到歌单", "Add to playlist")
                            onClicked: if (panel.openAddToPlaylist) panel.openAddToPlaylist(panelState.songId)
                        }
                        PlayerIconButton {
                            objectName: "downloadOrDeleteButton"
                            glyph: panelState.hasLocalFile ? "delete" : "download"
                            color: "#99FFFFFF"
                            enabled: panelState.hasSong
                            Accessible.name: panelState.hasLocalFile ? AppTexts.pick("删除本地文件", "Delete local file")
                                                                : AppTexts.pick("下载", "Download")
                            onClicked: panelState.hasLocalFile ? panelState.openDeleteSongDialog(panelState.songId)
                                                          : panelState.openDownloadSongDialog(panelState.songId)
                        }
                        PlayerIconButton {
                            objectName: "suggestionsButton"
                            glyph: "suggestions"
                            color: "#99FFFFFF"
                            fill: panelState.shownPane === 1 ? "#3DFFFFFF" : "transparent"
                            Accessible.name: AppTexts.pick("推荐", "Suggestions")
                            onClicked: panelState.toggleSuggestions()
                        }
                        PlayerIconButton {
                            objectName: "moreButton"
                            glyph: "more"
                            color: "#99FFFFFF"
                            Accessible.name: AppTexts.pick("更多", "More")
                            onClicked: if (panelState.hasSong && panel.openSongActions)
                                           panel.openSongActions(panelState.songId)
                        }
                    }
                }

                // The lyric panel's place: given the lyric pair, its colour and offset.
                Loader {
                    objectName: "lyricPanelSlot"
                    x: parent.width / 2
                    width: parent.width / 2
                    height: parent.height
                    sourceComponent: panel.lyricPanel
                }
            }
        }

        PlayerBar {
            id: panelBar
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            inShell: false
            openQueue: panel.openQueue
        }
    }
}
