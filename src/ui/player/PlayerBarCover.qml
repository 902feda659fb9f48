import QtQuick
import Velloria

// The bar's cover: darkened with a glyph while the pointer is over it;
// tapping the glyph opens or closes the now-playing panel.
Item {
    id: cover
    objectName: "playerBarCover"
    default property alias content: holder.data
    property bool hovering: hover.hovered

    implicitWidth: 44
    implicitHeight: 44

    HoverHandler {
        id: hover
        cursorShape: Qt.PointingHandCursor
    }

    Item {
        id: holder
        anchors.fill: parent
        clip: true
    }

    Rectangle {
        objectName: "coverToggle"
        anchors.fill: parent
        visible: cover.hovering
        radius: 4
        color: "#61000000"
        Accessible.role: Accessible.Button
        Accessible.name: GlobalFlags.nowPlayingOpen ? AppTexts.pick("收起播放页", "Close now playing")
                                                    : AppTexts.pick("展开播放页", "Open now playing")

        PlayerGlyph {
            anchors.centerIn: parent
            size: 28
            name: GlobalFlags.nowPlayingOpen ? "collapse" : "expand"
            color: "#B3FFFFFF"
        }

        TapHandler {
            onTapped: GlobalFlags.nowPlayingOpen = !GlobalFlags.nowPlayingOpen
        }
    }
}
