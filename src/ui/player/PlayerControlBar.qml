import QtQuick
import QtQuick.Controls
import Velloria

// The bar's controls, left to right: (in the panel) previous / play / next,
// the cover, the title area, the favourite and the status text, the play
// mode and the queue.
Item {
    id: controls
    required property Item bar
    readonly property PlayerBarModel model: bar.model
    readonly property bool dark: bar.dark
    readonly property color textColor: dark ? "white" : "black"
    readonly property color dimColor: dark ? "#B3FFFFFF" : "#8A000000"
    // The pointer is over the title area, or it was tapped.
    property bool hovering: false

    Row {
        anchors.fill: parent
        spacing: 0

        Loader {
            active: !controls.bar.inShell
            visible: active
            width: active ? 200 : 0
            height: parent.height
            sourceComponent: PlayerControlRow {
                model: controls.model
                iconColor: controls.textColor
            }
        }

        PlayerBarCover {
            anchors.verticalCenter: parent.verticalCenter
            width: 44
            height: 44

            Image {
                objectName: "playerBarCoverImage"
                anchors.fill: parent
                source: controls.model.coverSource !== "" ? controls.model.coverSource
                                                          : "qrc:/Velloria/assets/icons/icon.png"
                sourceSize: Qt.size(Math.ceil(44 * Screen.devicePixelRatio),
                                    Math.ceil(44 * Screen.devicePixelRatio))
                fillMode: Image.PreserveAspectFit
                asynchronous: true
            }
        }

        Item { width: 8; height: 1 }

        Item {
            id: titleArea
            objectName: "playerBarTitleArea"
            width: parent.width - x - statusColumn.width - 8 - 80
            height: parent.height

            HoverHandler {
                onHoveredChanged: controls.hovering = hovered
            }
            TapHandler {
                gesturePolicy: TapHandler.DragThreshold
                onTapped: controls.hovering = true
            }

            // Both stay built in the shell, so hovering only swaps them.
            Loader {
                anchors.fill: parent
                visible: controls.hovering || !controls.bar.inShell
                active: visible || controls.bar.inShell
                sourceComponent: titleBlock
            }
            Loader {
                anchors.fill: parent
                visible: controls.bar.inShell && !controls.hovering
                active: controls.bar.inShell
                sourceComponent: IdleTitleCarousel { dark: controls.dark }
            }
        }

        Column {
            id: statusColumn
            anchors.verticalCenter: parent.verticalCenter
            width: Math.max(100, statusText.implicitWidth)
            spacing: 4

            PlayerIconButton {
                objectName: "favouriteButton"
                anchors.right: parent.right
                box: 26
                glyphSize: 18
                glyph: controls.model.starred ? "heart" : "heartOutline"
                color: controls.model.starred ? "#F44336" : controls.textColor
                fill: "#1AF44336"
                enabled: controls.model.hasSong
                Accessible.name: controls.model.starred ? AppTexts.pick("取消收藏", "Unfavorite")
                                                        : AppTexts.pick("收藏", "Favorite")
                onClicked: controls.model.toggleCurrentSongStar()
            }
            Text {
                id: statusText
                objectName: "playerBarStatus"
                anchors.right: parent.right
                text: controls.model.statusText
                textFormat: Text.PlainText
                font.pixelSize: 12
                color: controls.dimColor
            }
        }

        Item { width: 8; height: 1 }

        PlayerIconButton {
            objectName: "playModeButton"
            anchors.verticalCenter: parent.verticalCenter
            glyph: ["repeat", "shuffle", "repeatOne"][controls.model.playMode] || "repeat"
            glyphSize: 18
            color: controls.textColor
            fill: controls.dark ? "#1FFFFFFF" : "#0F000000"
            Accessible.name: AppTexts.pick("播放模式", "Play mode")
            onClicked: controls.model.cyclePlayMode()
        }
        PlayerIconButton {
            objectName: "queueButton"
            anchors.verticalCenter: parent.verticalCenter
            glyph: "queue"
            glyphSize: 22
            color: controls.textColor
            fill: controls.dark ? "#1FFFFFFF" : "#0F000000"
            Accessible.name: AppTexts.pick("播放队列", "Play queue")
            onClicked: {
                if (controls.model.queueLength > 0 && controls.bar.openQueue)
                    controls.bar.openQueue()
            }
        }
    }

    Component {
        id: titleBlock
        Row {
            Column {
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width - (controls.bar.inShell ? 170 : 0)
                spacing: 2

                Text {
                    objectName: "playerBarTitle"
                    width: Math.min(implicitWidth, parent.width)
                    text: controls.model.title
                    textFormat: Text.PlainText
                    font.weight: Font.Bold
                    font.pixelSize: 14
                    elide: Text.ElideRight
                    wrapMode: Text.NoWrap
                    maximumLineCount: 1
                    color: controls.textColor
                    Accessible.role: Accessible.Button
                    Accessible.name: text
                    TapHandler {
                        onTapped: controls.model.openSongInfoFromBar()
                    }
                    HoverHandler { cursorShape: Qt.PointingHandCursor }
                }
                Row {
                    width: parent.width
                    clip: true
                    Text {
                        id: artistLink
                        objectName: "playerBarArtist"
                        width: Math.min(implicitWidth, parent.width)
                        text: controls.model.artist
                        textFormat: Text.PlainText
                        font.pixelSize: 12
                        elide: Text.ElideRight
                        color: controls.dimColor
                        Accessible.role: Accessible.Link
                        Accessible.name: text
                        TapHandler { onTapped: controls.model.openArtistDetailOfSong() }
                        HoverHandler { cursorShape: Qt.PointingHandCursor }
                    }
                    Text {
                        objectName: "playerBarAlbum"
                        visible: controls.model.hasSong
                        width: Math.min(implicitWidth, Math.max(0, parent.width - artistLink.width))
                        text: " - " + controls.model.album
                        textFormat: Text.PlainText
                        font.pixelSize: 12
                        elide: Text.ElideRight
                        color: controls.dimColor
                        Accessible.role: Accessible.Link
                        Accessible.name: controls.model.album
                        TapHandler { onTapped: controls.model.openAlbumOfCurrentSong() }
                        HoverHandler { cursorShape: Qt.PointingHandCursor }
                    }
                }
            }
            Loader {
                active: controls.bar.inShell
                visible: active
                width: active ? 170 : 0
                height: controls.height
                sourceComponent: PlayerControlRow {
                    model: controls.model
                    iconColor: controls.textColor
                }
            }
        }
    }
}
