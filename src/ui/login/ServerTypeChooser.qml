import QtQuick
import QtQuick.Controls
import Velloria

// The first page: "Connect to" and a rounded list of the six kinds; a tap on a
// row chooses that kind.
Flickable {
    id: chooser
    objectName: "serverTypeChooser"

    signal chosen(int type)

    contentWidth: width
    contentHeight: column.height + 48
    boundsBehavior: Flickable.StopAtBounds
    clip: true

    Column {
        id: column
        x: (chooser.width - width) / 2
        y: 24
        width: Math.min(chooser.width - 48, 560)
        spacing: 16

        Label {
            text: AppTexts.pick("连接至", "Connect to")
            textFormat: Text.PlainText
            color: Theme.colors.onBackground
            font.pixelSize: 24
            font.bold: true
        }

        Rectangle {
            width: parent.width
            height: rows.height
            radius: 12
            color: Theme.colors.surface
            clip: true

            Column {
                id: rows
                width: parent.width

                Repeater {
                    model: ServerTypeListModel {}

                    ItemDelegate {
                        id: row
                        required property int index
                        required property int typeIndex
                        required property string title
                        required property string description
                        required property color markColor
                        required property string markText

                        objectName: "serverTypeRow" + typeIndex
                        width: rows.width
                        height: 68
                        leftPadding: 16
                        rightPadding: 16
                        Accessible.name: title
                        Accessible.description: description
                        onClicked: chooser.chosen(typeIndex)

                        background: Rectangle {
                            color: Theme.colors.onSurface
                            opacity: row.down ? 0.12 : (row.visualFocus || row.hovered ? 0.05 : 0)
                        }

                        contentItem: Row {
                            spacing: 14

                            ServerMark {
                                anchors.verticalCenter: parent.verticalCenter
                                size: 40
                                color: row.markColor
                                text: row.markText
                            }

                            Column {
                                anchors.verticalCenter: parent.verticalCenter
                                width: row.availableWidth - 40 - 14 - 14 - chevron.width
                                spacing: 2

                                Label {
                                    width: parent.width
                                    text: row.title
                                    textFormat: Text.PlainText
                                    elide: Text.ElideRight
                                    color: Theme.colors.onSurface
                                    font.pixelSize: 16
                                    font.bold: true
                                }

                                Label {
                                    width: parent.width
                                    text: row.description
                                    textFormat: Text.PlainText
                                    elide: Text.ElideRight
                                    color: Theme.colors.onSurfaceVariant
                                    font.pixelSize: 13
                                }
                            }

                            Label {
                                id: chevron
                                anchors.verticalCenter: parent.verticalCenter
                                text: "\u203A"
                                color: Theme.colors.outline
                                font.pixelSize: 26
                            }
                        }

                        Rectangle {
                            visible: row.index > 0
                            x: 70
                            width: parent.width - 70
                            height: 1
                            color: Theme.colors.outlineVariant
                        }
                    }
                }
            }
        }
    }
}
