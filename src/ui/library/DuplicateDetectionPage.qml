import QtQuick
import QtQuick.Controls
import Velloria

// The duplicate groups of one artist, largest first: a tap opens a group's
// copies, and a group opened before shows its title in the accent colour.
RoutePage {
    id: page
    objectName: "duplicateDetectionPage"
    Accessible.role: Accessible.Pane
    Accessible.name: AppTexts.pick("重复歌曲检测", "Duplicate Song Detection")

    readonly property alias detectionModel: groups

    DuplicateDetectionModel {
        id: groups
        routeArgs: page.routeArgs
    }

    PageScaffold {
        anchors.fill: parent
        title: AppTexts.pick("重复歌曲检测", "Duplicate Song Detection")

        EmptyPlaceholder {
            anchors.centerIn: parent
            visible: groups.empty
        }

        ListView {
            id: list
            objectName: "duplicateGroupList"
            anchors.fill: parent
            visible: !groups.empty
            model: groups
            clip: true
            reuseItems: true
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar {}
            Accessible.role: Accessible.List
            Accessible.name: AppTexts.pick("重复歌曲", "Duplicate songs")

            delegate: ItemDelegate {
                id: row
                required property int index
                required property string title
                required property var coverKey
                required property int badge
                required property bool visited
                objectName: "duplicateGroup" + index
                width: ListView.view.width
                height: 56
                leftPadding: 16
                rightPadding: 16
                Accessible.name: title
                onClicked: groups.openGroup(index)

                contentItem: Item {
                    CoverImageView {
                        id: cover
                        anchors.verticalCenter: parent.verticalCenter
                        size: 40
                        radius: 5
                        fit: Image.PreserveAspectFit
                        coverKey: row.coverKey
                    }
                    Label {
                        objectName: "groupTitle"
                        anchors.left: cover.right
                        anchors.leftMargin: 12
                        anchors.right: badgeDot.left
                        anchors.rightMargin: 12
                        anchors.verticalCenter: parent.verticalCenter
                        text: row.title
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        font.pixelSize: 15
                        color: row.visited ? Theme.colors.primary : Theme.colors.onSurface
                    }
                    Rectangle {
                        id: badgeDot
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        width: 20
                        height: 20
                        radius: 10
                        color: Theme.colors.primary
                        Label {
                            anchors.centerIn: parent
                            text: String(row.badge)
                            textFormat: Text.PlainText
                            font.pixelSize: 11
                            font.bold: true
                            color: Theme.colors.onPrimary
                        }
                    }
                }
            }
            footer: ListEndFooter {
                width: list.width
                aboveBar: true
            }
        }
    }
}
