import QtQuick
import QtQuick.Controls
import Velloria

// The Plex server choice: the account's servers with their product; the
// chosen row carries a check, a spinner while it is tried, or a red mark
// after a failed try. Rows do nothing while a try runs.
Item {
    id: picker
    objectName: "mediaLibraryPicker"

    property ServerLoginPageModel model

    Column {
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 440)
        spacing: 16

        Label {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: AppTexts.pick("请选择一个资料库", "Please select a media library")
            textFormat: Text.PlainText
            color: "white"
            font.pixelSize: 22
            font.bold: true
        }

        Rectangle {
            width: parent.width
            height: Math.min(list.contentHeight, 5 * 56)
            radius: 10
            color: "#1FFFFFFF"
            clip: true

            ListView {
                id: list
                objectName: "mediaLibraryList"
                anchors.fill: parent
                model: picker.model.plexServers
                reuseItems: true
                boundsBehavior: Flickable.StopAtBounds

                delegate: ItemDelegate {
                    id: row
                    required property string name
                    required property string product
                    required property string mark
                    required property int index

                    objectName: "mediaLibraryRow" + index
                    width: ListView.view.width
                    height: 56
                    leftPadding: 12
                    rightPadding: 12
                    Accessible.name: name
                    Accessible.description: product
                    onClicked: picker.model.selectPlexResource(name)

                    background: Rectangle {
                        color: "white"
                        opacity: row.down ? 0.16 : (row.hovered ? 0.08 : 0)
                    }

                    contentItem: Row {
                        spacing: 12

                        ServerMark {
                            anchors.verticalCenter: parent.verticalCenter
                            size: 32
                            color: "#2D2D2D"
                            text: "P"
                        }

                        Column {
                            anchors.verticalCenter: parent.verticalCenter
                            width: row.availableWidth - 32 - 12 - 12 - 24

                            Label {
                                width: parent.width
                                text: row.name
                                textFormat: Text.PlainText
                                elide: Text.ElideRight
                                color: "white"
                                font.pixelSize: 15
                            }

                            Label {
                                width: parent.width
                                text: row.product
                                textFormat: Text.PlainText
                                elide: Text.ElideRight
                                color: "#B3FFFFFF"
                                font.pixelSize: 12
                            }
                        }

                        Item {
                            objectName: "mediaLibraryMark"
                            anchors.verticalCenter: parent.verticalCenter
                            width: 24
                            height: 24

                            ProgressRing {
                                anchors.fill: parent
                                visible: row.mark === "busy"
                                running: visible
                                strokeWidth: 2
                                color: "white"
                            }

                            Label {
                                anchors.centerIn: parent
                                visible: row.mark === "failed" || row.mark === "selected"
                                text: row.mark === "failed" ? "\u2715" : "\u2713"
                                color: row.mark === "failed" ? "#F44336" : "white"
                                font.pixelSize: 18
                                font.bold: true
                            }
                        }
                    }
                }
            }
        }

        DialogButton {
            objectName: "mediaLibraryContinueButton"
            width: parent.width
            text: AppTexts.pick("继续", "Continue")
            fillColor: "white"
            labelColor: picker.model.headerColor
            enabled: !picker.model.plexBusy
            onClicked: picker.model.connectSelectedPlexServer()
        }
    }
}
