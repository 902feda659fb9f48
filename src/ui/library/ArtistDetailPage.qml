import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velloria

// One artist: on the left the collapsing header (picture, name, rating,
// counts) over the biography; on the right the Albums, Songs and Similar
// tabs, each kept once shown. Tinted from the artist's picture when the
// opener found colours.
RoutePage {
    id: page
    objectName: "artistDetailPage"
    Accessible.role: Accessible.Pane
    Accessible.name: artistModel.name

    ArtistDetailModel {
        id: artistModel
    }

    Component.onCompleted: artistModel.routeArgs = page.routeArgs

    PageScaffold {
        id: scaffold
        anchors.fill: parent
        title: AppTexts.pick("歌手", "Artist")
        backgroundColor: artistModel.backgroundColor
        actions: [
            ToolbarButton {
                id: moreButton
                objectName: "artistMoreButton"
                glyph: "\u22EF"
                glyphSize: 22
                label: AppTexts.pick("更多", "More")
                onClicked: moreMenu.popup(moreButton, 0, moreButton.height)

                Menu {
                    id: moreMenu
                    objectName: "artistMoreMenu"
                    Repeater {
                        model: artistModel.menuItems
                        MenuItem {
                            required property var modelData
                            objectName: "artistMenu_" + (modelData.action !== "" ? modelData.action : "title")
                            text: modelData.title
                            enabled: modelData.enabled
                            font.bold: modelData.kind === "title"
                            icon.width: 0
                            onTriggered: artistModel.triggerMenu(modelData.action)
                        }
                    }
                }
            }
        ]

        Item {
            id: body
            anchors.fill: parent

            Flickable {
                id: leftColumn
                objectName: "artistLeftColumn"
                x: 0
                width: body.width * 2 / 5
                height: body.height
                contentWidth: width
                contentHeight: header.expandedHeight + (biography.visible ? biography.implicitHeight : 0)
                               + 70
                boundsBehavior: Flickable.StopAtBounds
                clip: true
                ScrollBar.vertical: ScrollBar {}

                Text {
                    id: biography
                    objectName: "artistBiography"
                    y: header.expandedHeight
                    x: 16
                    width: leftColumn.width - 32
                    visible: artistModel.biography !== ""
                    text: artistModel.biography
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font.pixelSize: 14
                    lineHeight: 1.6
                    color: Qt.rgba(Theme.colors.onSurface.r, Theme.colors.onSurface.g,
                                   Theme.colors.onSurface.b, 0.8)
                }

                // Pinned: it rides on the scroll position and shrinks by it.
                CollapsingHeader {
                    id: header
                    objectName: "artistHeader"
                    y: leftColumn.contentY
                    z: 1
                    width: leftColumn.width
                    expandedHeight: 310
                    collapsedHeight: 110
                    shrinkOffset: Math.max(0, leftColumn.contentY)
                    background: artistModel.backgroundColor !== undefined ? artistModel.backgroundColor
                                                                     : Theme.colors.surface
                    content: ArtistHeaderView {
                        detail: artistModel
                        expansion: header.expandRatio
                        baseSize: artistModel.headerBaseSize(body.width)
                    }
                }
            }

            Item {
                id: rightColumn
                x: leftColumn.width
                width: body.width - leftColumn.width
                height: body.height

                TabBar {
                    id: tabBar
                    objectName: "artistTabBar"
                    width: parent.width
                    background: null
                    Repeater {
                        model: artistModel.tabTitles
                        TabButton {
                            required property string modelData
                            required property int index
                            objectName: "artistTab" + index
                            text: modelData
                            Accessible.name: modelData
                            width: implicitWidth + 24
                        }
                    }
                }

                StackLayout {
                    id: tabs
                    objectName: "artistTabs"
                    anchors.top: tabBar.bottom
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.bottom: parent.bottom
                    currentIndex: tabBar.currentIndex
                    // Each tab is made when first shown, then kept.
                    property bool songsShown: false
                    property bool similarShown: false
                    onCurrentIndexChanged: {
                        if (currentIndex === 1)
                            songsShown = true
                        else if (currentIndex === 2)
                            similarShown = true
                    }

                    Loader {
                        objectName: "artistAlbumsLoader"
                        active: true
                        sourceComponent: ArtistAlbumsTab {
                            queryId: artistModel.queryId
                        }
                    }
                    Loader {
                        objectName: "artistSongsLoader"
                        active: tabs.songsShown
                        sourceComponent: ArtistSongsTab {
                            detail: artistModel
                        }
                    }
                    Loader {
                        objectName: "similarArtistsLoader"
                        active: artistModel.hasSimilarTab && tabs.similarShown
                        sourceComponent: SimilarArtistsTab {
                            artistId: artistModel.artistId
                        }
                    }
                }
            }
        }
    }
}
