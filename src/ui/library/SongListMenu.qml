import QtQuick
import QtQuick.Controls
import Velloria

// The song list page's "More" menu: a header with the list's cover and
// title (tapping it refreshes the lists that can be refreshed), a row of
// three compact entries, then the list's and the playlist's actions. Its
// entries come from the model, rebuilt each time it opens.
Menu {
    id: menu
    objectName: "songListMenu"

    property SongListMenuModel menuModel: null
    readonly property var header: menuModel ? menuModel.header : ({})

    width: 300

    function choose(entry) {
        menu.close()
        if (entry.favorite)
            menu.menuModel.favorite()
        else
            menu.menuModel.run(entry.action)
    }

    Column {
        width: menu.availableWidth

        ItemDelegate {
            id: headerEntry
            objectName: "songListMenuHeader"
            width: parent.width
            height: 64
            Accessible.name: menu.header.title || ""
            onClicked: {
                menu.close()
                menu.menuModel.refreshFromHeader()
            }
            contentItem: Row {
                spacing: 12
                Item {
                    width: 44
                    height: 44
                    anchors.verticalCenter: parent.verticalCenter
                    readonly property var cover: menu.header.cover || ({ fallback: true })
                    CoverImageView {
                        anchors.fill: parent
                        size: 44
                        radius: 6
                        fit: Image.PreserveAspectCrop
                        visible: parent.cover.fallback !== true && parent.cover.id !== undefined
                        coverKey: parent.cover
                    }
                    Image {
                        anchors.fill: parent
                        visible: parent.cover.fallback === true
                        source: "qrc:/Velloria/assets/images/album_disc.png"
                        sourceSize: Qt.size(88, 88)
                        fillMode: Image.PreserveAspectFit
                    }
                }
                Column {
                    anchors.verticalCenter: parent.verticalCenter
                    width: headerEntry.availableWidth - 56
                    spacing: 2
                    Label {
                        objectName: "songListMenuTitle"
                        width: parent.width
                        text: menu.header.title || ""
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        font.pixelSize: 15
                        font.weight: Font.DemiBold
                        color: Theme.colors.onSurface
                    }
                    Label {
                        objectName: "songListMenuSubtitle"
                        width: parent.width
                        text: (menu.header.refreshes ? "\u21BB " : "") + (menu.header.subtitle || "")
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        font.pixelSize: 12
                        color: Theme.colors.onSurfaceVariant
                    }
                }
            }
        }

        MenuSeparator {
            width: parent.width
        }

        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            height: 64
            spacing: 4

            Repeater {
                model: menu.menuModel ? menu.menuModel.compact : []

                ToolButton {
                    id: compactEntry
                    required property var modelData
                    required property int index
                    objectName: "songListMenuCompact" + index
                    anchors.verticalCenter: parent.verticalCenter
                    width: (menu.availableWidth - 16) / 3
                    height: 60
                    leftPadding: 2
                    rightPadding: 2
                    topPadding: 2
                    bottomPadding: 2
                    enabled: modelData.enabled
                    Accessible.name: modelData.title
                    onClicked: menu.choose(modelData)
                    contentItem: Column {
                        spacing: 4
                        opacity: compactEntry.enabled ? 1 : 0.4
                        Label {
                            anchors.horizontalCenter: parent.horizontalCenter
                            text: compactEntry.modelData.favorite
                                  ? (compactEntry.modelData.starred ? "\u2665" : "\u2661")
                                  : compactEntry.modelData.glyph
                            font.pixelSize: 20
                            color: Theme.colors.onSurface
                        }
                        Label {
                            width: compactEntry.availableWidth
                            horizontalAlignment: Text.AlignHCenter
                            text: compactEntry.modelData.title
                            textFormat: Text.PlainText
                            // A long title ("Add to Favorites") takes a second line.
                            wrapMode: Text.WordWrap
                            maximumLineCount: 2
                            elide: Text.ElideRight
                            font.pixelSize: 12
                            color: Theme.colors.onSurface
                        }
                    }
                    background: Rectangle {
                        radius: 8
                        color: Theme.colors.onSurface
                        opacity: compactEntry.down ? 0.12 : compactEntry.hovered ? 0.06 : 0
                    }
                }
            }
        }

        MenuSeparator {
            width: parent.width
        }

        Repeater {
            model: menu.menuModel ? menu.menuModel.entries : []

            ItemDelegate {
                id: entry
                required property var modelData
                objectName: "songListMenuEntry_" + modelData.key
                width: parent.width
                height: 40
                text: modelData.title
                Accessible.name: modelData.title
                onClicked: menu.choose(modelData)
                contentItem: Label {
                    text: entry.modelData.title
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    font.pixelSize: 14
                    verticalAlignment: Text.AlignVCenter
                    color: entry.modelData.destructive ? Theme.colors.error : Theme.colors.onSurface
                }
            }
        }
    }
}
