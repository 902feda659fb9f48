import QtQuick
import QtQuick.Controls
import Velloria

// Every artist of the library A to Z: the search header as the first row
// (with the rating menu or the starred button the server allows), the
// artists, the end of the list, and the index bar along the right edge.
RoutePage {
    id: page
    objectName: "artistsPage"
    Accessible.role: Accessible.Pane
    Accessible.name: AppTexts.pick("歌手列表", "Artists")

    // The three star icons: no filter, one to four stars, five or starred.
    readonly property var starGlyphs: ["\u2606", "\u272E", "\u2605"]

    ArtistIndexModel {
        id: artistModel
        objectName: "artistIndexModel"
    }
    Component.onCompleted: artistModel.reload()

    PageScaffold {
        anchors.fill: parent
        title: AppTexts.pick("歌手列表", "Artists")

        ListView {
            id: artistList
            objectName: "artistList"
            anchors.fill: parent
            anchors.leftMargin: 12
            anchors.rightMargin: indexBar.width + 8
            clip: true
            reuseItems: true
            boundsBehavior: Flickable.StopAtBounds
            model: artistModel
            Accessible.role: Accessible.List
            Accessible.name: AppTexts.pick("歌手列表", "Artists")

            delegate: Item {
                id: entry
                required property int index
                required property string kind
                required property string name
                required property string initial
                required property var coverKey
                required property string songCountText
                width: ListView.view.width
                height: kind === "artist" ? 56 : loader.implicitHeight

                Loader {
                    id: loader
                    width: parent.width
                    sourceComponent: entry.kind === "top" ? searchHeader
                                     : entry.kind === "bottom" ? listEnd : artistRow
                }

                Component {
                    id: artistRow
                    ArtistIndexRow {
                        objectName: "artistRow" + entry.index
                        width: entry.width
                        artists: artistModel
                        rowIndex: entry.index
                        name: entry.name
                        initial: entry.initial
                        coverKey: entry.coverKey
                        songCountText: entry.songCountText
                    }
                }
                Component {
                    id: listEnd
                    ListEndFooter {
                        width: entry.width
                        aboveBar: true
                    }
                }
                Component {
                    id: searchHeader
                    Row {
                        width: entry.width
                        height: 56
                        spacing: 8

                        TextField {
                            id: searchField
                            objectName: "artistSearch"
                            anchors.verticalCenter: parent.verticalCenter
                            width: parent.width - (control.visible ? control.width + 8 : 0)
                            height: 40
                            // A header made again (scrolled back into view) shows what was typed.
                            text: artistModel.searchText
                            placeholderText: AppTexts.pick("搜索", "Search")
                            leftPadding: 32
                            rightPadding: clearButton.visible ? 32 : 8
                            Accessible.name: placeholderText
                            onTextChanged: artistModel.searchText = text
                            Text {
                                anchors.left: parent.left
                                anchors.leftMargin: 10
                                anchors.verticalCenter: parent.verticalCenter
                                text: "\u2315"
                                font.pixelSize: 16
                                color: Theme.colors.onSurfaceVariant
                            }
                            ToolButton {
                                id: clearButton
                                objectName: "artistSearchClear"
                                anchors.right: parent.right
                                anchors.verticalCenter: parent.verticalCenter
                                visible: searchField.text !== ""
                                text: "\u2715"
                                Accessible.name: AppTexts.pick("清除", "Clear")
                                onClicked: searchField.clear()
                            }
                        }

                        ToolbarButton {
                            id: control
                            objectName: artistModel.headerControl === "rating" ? "artistRatingButton"
                                                                           : "artistStarredButton"
                            anchors.verticalCenter: parent.verticalCenter
                            visible: artistModel.headerControl !== ""
                            glyph: artistModel.headerControl === "rating"
                                   ? page.starGlyphs[artistModel.ratingIconLevel]
                                   : (artistModel.filterActive ? "\u2605" : "\u2606")
                            label: artistModel.headerControl === "rating"
                                   ? AppTexts.pick("按评分筛选", "Filter by Rating")
                                   : AppTexts.pick("已收藏", "Starred")
                            onClicked: {
                                if (artistModel.headerControl === "rating")
                                    ratingMenu.popup(control, 0, control.height)
                                else
                                    artistModel.toggleStarred()
                            }

                            Menu {
                                id: ratingMenu
                                objectName: "artistRatingMenu"
                                Repeater {
                                    model: artistModel.ratingMenu
                                    MenuItem {
                                        required property var modelData
                                        required property int index
                                        text: (modelData.action === 2
                                               ? page.starGlyphs[modelData.icon] + "  " : "")
                                              + modelData.title
                                        enabled: modelData.enabled
                                        onTriggered: artistModel.chooseRating(index)
                                    }
                                }
                            }
                        }
                    }
                }
            }
        }

        ArtistIndexBar {
            id: indexBar
            anchors.right: parent.right
            anchors.rightMargin: 4
            anchors.verticalCenter: parent.verticalCenter
            height: implicitHeight
            letters: artistModel.indexLetters
            list: artistList
            artists: artistModel
        }
    }
}
