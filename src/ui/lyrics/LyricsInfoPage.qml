import QtQuick
import QtQuick.Controls
import Velloria

// One song's lyric as selectable LRC text, with the page's menu (offset,
// separated translations, machine translation, save) and "Copy".
RoutePage {
    id: page
    objectName: "lyricsInfoPage"
    Accessible.role: Accessible.Pane
    Accessible.name: AppTexts.pick("歌词", "Lyrics")

    readonly property alias model: infoModel

    LyricsInfoPageModel {
        id: infoModel
        overlay: ModalOverlayNotifier
        songId: page.routeArgs.id !== undefined ? String(page.routeArgs.id) : ""
    }

    Component {
        id: menuSheet
        LyricsInfoMenuSheet {}
    }

    function openMenu() {
        ModalOverlayNotifier.show(menuSheet, { infoModel: infoModel }, { centeredInLandscape: true })
    }

    PageScaffold {
        anchors.fill: parent
        title: AppTexts.pick("歌词", "Lyrics")
        actions: [
            ToolbarButton {
                objectName: "copyLyricsButton"
                // The copy icon: two sheets, one over the other.
                glyph: "\u2750"
                label: AppTexts.pick("复制", "Copy")
                onClicked: infoModel.copyText()
            },
            ToolbarButton {
                objectName: "lyricsMenuButton"
                glyph: "\u22EF"
                glyphSize: 22
                label: AppTexts.pick("更多", "More")
                enabled: !infoModel.busy
                onClicked: page.openMenu()
            }
        ]

        Flickable {
            id: scroller
            objectName: "lyricsInfoScroller"
            anchors.fill: parent
            contentWidth: width
            contentHeight: lyricText.implicitHeight + 16 + Metrics.pageBottomPadding
            boundsBehavior: Flickable.StopAtBounds
            clip: true
            ScrollBar.vertical: ScrollBar {}

            TextEdit {
                id: lyricText
                objectName: "lyricsInfoText"
                x: 16
                y: 16
                width: scroller.width - 32
                text: infoModel.text
                textFormat: TextEdit.PlainText
                readOnly: true
                selectByMouse: true
                wrapMode: TextEdit.Wrap
                horizontalAlignment: TextEdit.AlignLeft
                font.pixelSize: 16
                color: Theme.colors.onSurface
                selectionColor: Theme.colors.primary
                selectedTextColor: Theme.colors.onPrimary
                onTextChanged: infoModel.setDocumentLineHeight(textDocument, 1.5)
                Component.onCompleted: infoModel.setDocumentLineHeight(textDocument, 1.5)
                Accessible.role: Accessible.EditableText
                Accessible.name: AppTexts.pick("歌词", "Lyrics")
            }
        }
    }
}
