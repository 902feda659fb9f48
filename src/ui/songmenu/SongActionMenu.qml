import QtQuick
import QtQuick.Controls
import Velloria

// The sheet of actions for one song: a header with its cover, title, the
// rating bar (or the artist and album line) and the favourite button, then
// the action tiles and the navigation tiles. The model acts by song id.
ModalPanel {
    id: sheet
    objectName: "songActionMenu"
    showHandle: true
    floating: false

    property SongActionMenuModel menu: null

    readonly property bool dark: AppearanceNotifier.dark
    readonly property color boxColor: dark ? "#1FFFFFFF" : "#1F000000"
    readonly property color tileColor: dark ? "#1FFFFFFF" : "#62FFFFFF"

    Accessible.name: menu ? menu.title : ""

    Column {
        anchors.fill: parent

        Item {
            width: parent.width
            height: 4
        }

        // The header.
        Item {
            width: parent.width
            height: 72 + 24

            Rectangle {
                objectName: "songMenuHeader"
                anchors.fill: parent
                anchors.margins: 12
                radius: 8
                color: sheet.boxColor

                Row {
                    anchors.fill: parent
                    anchors.margins: 6
                    spacing: 0

                    CoverImageView {
                        anchors.verticalCenter: parent.verticalCenter
                        size: 60
                        radius: 8
                        fit: Image.PreserveAspectFit
                        coverKey: sheet.menu ? sheet.menu.coverKey : ({})
                    }

                    Column {
                        width: parent.width - 60 - favourite.width
                        height: parent.height
                        leftPadding: 4
                        rightPadding: 4

                        Label {
                            objectName: "songMenuTitle"
                            width: parent.width - 8
                            height: parent.height / 2
                            leftPadding: 4
                            verticalAlignment: Text.AlignVCenter
                            text: sheet.menu ? sheet.menu.title : ""
                            textFormat: Text.PlainText
                            font.pixelSize: 15
                            font.weight: 700
                            maximumLineCount: 1
                            elide: Text.ElideRight
                            color: Theme.colors.onSurface
                        }

                        Item {
                            width: parent.width - 8
                            height: parent.height / 2

                            RatingBar {
                                objectName: "songMenuRating"
                                anchors.verticalCenter: parent.verticalCenter
                                visible: sheet.menu !== null && sheet.menu.showRating
                                value: sheet.menu ? sheet.menu.ratingStars : 0
                                halfStars: sheet.menu !== null && sheet.menu.halfStars
                                busy: sheet.menu !== null && sheet.menu.ratingBusy
                                onRated: stars => sheet.menu.rate(stars)
                            }

                            Label {
                                objectName: "songMenuInfoLine"
                                anchors.fill: parent
                                leftPadding: 4
                                visible: sheet.menu !== null && !sheet.menu.showRating
                                verticalAlignment: Text.AlignVCenter
                                text: sheet.menu ? sheet.menu.infoLine : ""
                                textFormat: Text.PlainText
                                font.pixelSize: 13
                                maximumLineCount: 1
                                elide: Text.ElideRight
                                color: Theme.colors.onBackground
                                opacity: 0.6
                            }
                        }
                    }

                    AbstractButton {
                        id: favourite
                        objectName: "songMenuFavourite"
                        anchors.verticalCenter: parent.verticalCenter
                        width: 40
                        height: 40
                        Accessible.role: Accessible.Button
                        Accessible.name: sheet.menu && sheet.menu.starred
                                         ? AppTexts.pick("取消收藏", "Unfavourite")
                                         : AppTexts.pick("收藏", "Favourite")
                        onClicked: if (sheet.menu) sheet.menu.toggleStar()
                        contentItem: MenuGlyph {
                            name: sheet.menu && sheet.menu.starred ? "heart" : "heartOutline"
                            color: sheet.menu && sheet.menu.starred ? "#F44336" : Theme.colors.onSurface
                        }
                    }
                }
            }
        }

        Flickable {
            width: parent.width
            height: parent.height - 4 - 96
            contentHeight: grids.implicitHeight
            boundsBehavior: Flickable.StopAtBounds
            clip: true

            Column {
                id: grids
                width: parent.width
                topPadding: 6

                SongTileGrid {
                    objectName: "songMenuActions"
                    x: 12
                    width: parent.width - 24
                    boxColor: sheet.boxColor
                    tileColor: sheet.tileColor
                    tiles: sheet.menu ? sheet.menu.actionTiles : []
                    onTriggered: key => sheet.menu.trigger(key)
                }

                Item {
                    width: parent.width
                    height: 12
                }

                SongTileGrid {
                    objectName: "songMenuNavigation"
                    x: 12
                    width: parent.width - 24
                    boxColor: sheet.boxColor
                    tileColor: sheet.tileColor
                    tiles: sheet.menu ? sheet.menu.navigationTiles : []
                    onTriggered: key => sheet.menu.trigger(key)
                }

                Item {
                    width: parent.width
                    height: 12 + Metrics.bottomSafeInset
                }
            }
        }
    }
}
