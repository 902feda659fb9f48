import QtQuick
import QtQuick.Controls
import Qt5Compat.GraphicalEffects
import Velloria

// The playing song's lyric, scrolling with the song, with the menu that
// shifts or switches it and the volume below. The host gives the lyric pair,
// the cover's accent colour and its offset adjuster.
Item {
    id: panel
    objectName: "lyricPanel"
    property var lyricPair: ["", ""]
    // The cover's colour; none (undefined or an invalid colour) for white.
    property var accent: undefined
    property LyricOffsetAdjuster adjuster: null
    property bool landscape: true
    // Told true when a volume drag starts and false when it ends.
    property var onVolumeDrag: null
    // The lyric search dialog, when there is one to open.
    property Component lyricSearchDialog: Component { LyricSearchDialog {} }

    LyricPanelModel {
        id: lyric
        lyricPair: panel.lyricPair
        adjuster: panel.adjuster
    }

    readonly property color selectionColor: lyric.selectionColor(accent)

    Item {
        id: area
        objectName: "lyricArea"
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: controls.top
        clip: true

        Item {
            id: faded
            anchors.fill: parent
            // Fades out at both ends; a shader, so the software renderer shows it unfaded.
            layer.enabled: GraphicsInfo.api !== GraphicsInfo.Software
            layer.effect: OpacityMask {
                maskSource: Rectangle {
                    width: faded.width
                    height: faded.height
                    gradient: Gradient {
                        GradientStop { position: 0.0; color: "transparent" }
                        GradientStop { position: 0.25; color: "white" }
                        GradientStop { position: 0.75; color: "white" }
                        GradientStop { position: 1.0; color: "transparent" }
                    }
                }
            }

            LyricReaderView {
                anchors.fill: parent
                // The lines keep clear of the offset column while it shows.
                anchors.rightMargin: panel.adjuster && panel.adjuster.panelVisible
                                     ? offsetPanel.width + 8 : 0
                visible: lyric.hasLines
                lyric: lyric
                accent: panel.selectionColor
            }

            // An untimed lyric reads as plain text; none reads "No lyrics". A
            // list, so that only the lines in view are laid out.
            ListView {
                id: plainLines
                objectName: "lyricPlainText"
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                anchors.leftMargin: 16
                anchors.rightMargin: 16
                // Centred while it fits; a longer text scrolls past its end by half a view.
                height: Math.min(parent.height, contentHeight)
                bottomMargin: contentHeight > parent.height ? parent.height / 2 : 0
                visible: !lyric.hasLines
                model: visible ? lyric.plainLines : []
                reuseItems: true
                clip: true
                delegate: Text {
                    required property string modelData
                    width: plainLines.width
                    text: modelData
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    maximumLineCount: 4
                    elide: Text.ElideRight
                    horizontalAlignment: Text.AlignHCenter
                    color: "white"
                    opacity: lyric.style.otherOpacity
                    font.pixelSize: lyric.style.otherSize
                    lineHeight: 1.6
                }
            }
        }

        LyricOffsetPanel {
            id: offsetPanel
            objectName: "lyricOffsetPanel"
            adjuster: panel.adjuster
            x: panel.adjuster && panel.adjuster.panelVisible ? area.width - width : area.width + 50
            y: area.height - 206 > 100 ? 50 : (area.height - 206) / 2
            visible: panel.adjuster !== null && x < area.width
            Behavior on x { NumberAnimation { duration: 200 } }
        }
    }

    Item {
        id: controls
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.bottomMargin: panel.landscape ? 16 : 0
        height: 40

        PlayerIconButton {
            id: menuButton
            objectName: "lyricMenuButton"
            x: 32
            anchors.verticalCenter: parent.verticalCenter
            box: 36
            glyph: "more"
            glyphSize: 20
            color: "#B3FFFFFF"
            fill: "#1FFFFFFF"
            Accessible.name: AppTexts.pick("歌词菜单", "Lyrics menu")
            onClicked: {
                if (panel.adjuster && panel.adjuster.panelVisible) {
                    panel.adjuster.panelVisible = false
                    return
                }
                if (lyric.hasCurrentItem)
                    lyricMenu.popup(menuButton, 0, menuButton.height)
            }

            Menu {
                id: lyricMenu
                objectName: "lyricMenu"
                MenuItem {
                    text: AppTexts.pick("调整歌词", "Adjust Lyrics")
                    enabled: panel.adjuster !== null
                    onTriggered: panel.adjuster.panelVisible = true
                }
                MenuItem {
                    text: AppTexts.pick("切换歌词", "Switch Lyrics")
                    enabled: panel.lyricSearchDialog !== null
                    onTriggered: {
                        if (!lyric.hasCurrentItem)
                            ModalOverlayNotifier.closeWithErrorToast(
                                AppTexts.pick("当前歌曲不存在", "Current song does not exist"))
                        else
                            ModalOverlayNotifier.show(panel.lyricSearchDialog, {})
                    }
                }
            }
        }
        VolumeControl {
            id: volume
            objectName: "lyricVolume"
            anchors.verticalCenter: parent.verticalCenter
            anchors.left: menuButton.right
            anchors.leftMargin: 10
            value: lyric.volume()
            onChosen: v => lyric.setVolume(v)
            onActive: on => {
                if (panel.onVolumeDrag)
                    panel.onVolumeDrag(on)
            }
        }
    }

    Connections {
        target: panel.adjuster
        function onCopyRequested(text) { ModalOverlayNotifier.copyText(text) }
    }
}
