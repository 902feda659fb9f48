import QtQuick
import QtQuick.Controls
import Velloria

// Everything the library knows of one song, in groups: tags, file, play
// statistics and, on servers that send them, replay gain. The title copies,
// the album, album artist and lyrics rows open their pages.
RoutePage {
    id: page
    objectName: "songInfoPage"
    Accessible.role: Accessible.Pane
    Accessible.name: AppTexts.pick("歌曲详情", "Song Details")

    readonly property alias model: infoModel

    SongInfoModel {
        id: infoModel
        songId: page.routeArgs.id !== undefined ? String(page.routeArgs.id) : ""
        overlay: ModalOverlayNotifier
    }

    PageScaffold {
        anchors.fill: parent
        title: AppTexts.pick("歌曲详情", "Song Details")
        actions: [
            ToolbarButton {
                objectName: "songInfoRefresh"
                glyph: "\u21BB"
                label: AppTexts.pick("刷新", "Refresh")
                onClicked: infoModel.refresh()
            },
            ToolbarButton {
                objectName: "songInfoDetailLink"
                visible: infoModel.showInfoAction
                glyph: "\u24D8"
                label: AppTexts.pick("信息", "Info")
                onClicked: infoModel.openDetailLink()
            }
        ]

        Flickable {
            id: scroller
            objectName: "songInfoScroller"
            anchors.fill: parent
            contentWidth: width
            contentHeight: groups.implicitHeight + 16 + Metrics.pageBottomPadding
            boundsBehavior: Flickable.StopAtBounds
            clip: true
            ScrollBar.vertical: ScrollBar {}

            Column {
                id: groups
                y: 16
                width: scroller.width
                spacing: 20

                Repeater {
                    model: infoModel.sections
                    delegate: SettingsSection {
                        id: group
                        required property var modelData
                        objectName: "songInfoSection_" + modelData.key
                        width: groups.width
                        title: modelData.title

                        Repeater {
                            model: group.modelData.rows
                            delegate: SongInfoRow {
                                required property var modelData
                                required property int index
                                width: parent ? parent.width : 0
                                objectName: "songInfoRow_" + modelData.key
                                title: modelData.title
                                value: modelData.value
                                glyph: modelData.icon
                                tappable: modelData.tappable && infoModel.hasSong
                                lastRow: index === group.modelData.rows.length - 1
                                onClicked: infoModel.tapRow(modelData.key)
                            }
                        }
                    }
                }
            }
        }
    }
}
