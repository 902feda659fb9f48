import QtQuick
import QtQuick.Controls
import QtQuick.Dialogs
import Velloria

// Where the songs go and at what quality, before they are queued: a header
// with "Start Download", the folder with "Change", and one chip per offered
// quality. A side sheet in landscape, a bottom sheet in portrait.
ModalPanel {
    id: dialog
    objectName: "downloadSettingsDialog"

    property DownloadSettingsDialogState dialogState: null

    title: AppTexts.pick("下载配置", "Download Settings")
    header: Item {
        implicitHeight: 52

        Label {
            anchors.left: parent.left
            anchors.leftMargin: 16
            anchors.right: startButton.left
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            text: dialog.title
            textFormat: Text.PlainText
            elide: Text.ElideRight
            font.pixelSize: 16
            font.weight: Font.Bold
            color: Theme.colors.onSurface
        }

        Button {
            id: startButton
            objectName: "startDownloadButton"
            anchors.right: parent.right
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            text: AppTexts.pick("开始下载", "Start Download")
            Accessible.name: text
            focus: true
            KeyNavigation.tab: changeButton
            onClicked: if (dialog.dialogState) dialog.dialogState.queueSongsForDownload()

            contentItem: Label {
                text: startButton.text
                textFormat: Text.PlainText
                font.pixelSize: 14
                font.weight: Font.DemiBold
                color: Theme.colors.onPrimary
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
            }
            background: Rectangle {
                implicitHeight: 32
                implicitWidth: 96
                radius: 16
                color: Theme.colors.primary
                opacity: startButton.down ? 0.8 : 1
                border.width: startButton.visualFocus ? 2 : 0
                border.color: Theme.colors.outline
            }
        }
    }

    Flickable {
        anchors.fill: parent
        contentHeight: cards.implicitHeight + 32
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        Column {
            id: cards
            x: 16
            y: 16
            width: parent.width - 32
            spacing: 16

            // The folder.
            Rectangle {
                width: parent.width
                height: locationRow.implicitHeight + 24
                radius: Theme.cardRadius
                color: Qt.rgba(Theme.colors.onSurface.r, Theme.colors.onSurface.g,
                               Theme.colors.onSurface.b, 0.06)

                Item {
                    id: locationRow
                    x: 12
                    y: 12
                    width: parent.width - 24
                    implicitHeight: Math.max(locationTexts.implicitHeight, changeButton.implicitHeight)

                    Column {
                        id: locationTexts
                        anchors.left: parent.left
                        anchors.right: changeButton.left
                        anchors.rightMargin: 12
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 4

                        Label {
                            width: parent.width
                            text: AppTexts.pick("下载位置", "Download Location")
                            textFormat: Text.PlainText
                            font.pixelSize: 15
                            font.weight: Font.DemiBold
                            color: Theme.colors.onSurface
                        }
                        Label {
                            objectName: "downloadFolderText"
                            width: parent.width
                            text: dialog.dialogState ? dialog.dialogState.folder : ""
                            textFormat: Text.PlainText
                            elide: Text.ElideMiddle
                            font.pixelSize: 13
                            color: Theme.colors.onSurfaceVariant
                        }
                    }

                    Button {
                        id: changeButton
                        objectName: "changeFolderButton"
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        flat: true
                        text: AppTexts.pick("更改", "Change")
                        Accessible.name: text
                        font.pixelSize: 14
                        palette.buttonText: Theme.colors.primary
                        onClicked: if (dialog.dialogState) dialog.dialogState.chooseDownloadLocation()
                    }
                }
            }

            // The quality.
            Rectangle {
                width: parent.width
                height: qualityColumn.implicitHeight + 24
                radius: Theme.cardRadius
                color: Qt.rgba(Theme.colors.onSurface.r, Theme.colors.onSurface.g,
                               Theme.colors.onSurface.b, 0.06)

                Column {
                    id: qualityColumn
                    x: 12
                    y: 12
                    width: parent.width - 24
                    spacing: 10

                    Label {
                        width: parent.width
                        text: AppTexts.pick("下载音质", "Download Quality")
                        textFormat: Text.PlainText
                        font.pixelSize: 15
                        font.weight: Font.DemiBold
                        color: Theme.colors.onSurface
                    }

                    Flow {
                        width: parent.width
                        spacing: 8

                        Repeater {
                            model: dialog.dialogState ? dialog.dialogState.qualities : []

                            delegate: AbstractButton {
                                id: chip
                                required property var modelData
                                objectName: "qualityChip" + modelData.quality
                                checkable: false
                                checked: modelData.selected
                                text: modelData.label
                                Accessible.role: Accessible.RadioButton
                                Accessible.name: text
                                Accessible.checked: checked
                                implicitHeight: 32
                                implicitWidth: chipLabel.implicitWidth + (checked ? 40 : 24)
                                onClicked: if (dialog.dialogState) dialog.dialogState.selectQuality(modelData.quality)

                                background: Rectangle {
                                    radius: 8
                                    color: chip.checked ? Theme.colors.secondaryContainer : "transparent"
                                    border.width: chip.checked ? 0 : 1
                                    border.color: chip.visualFocus ? Theme.colors.primary
                                                                   : Theme.colors.outline
                                }
                                contentItem: Item {
                                    Label {
                                        id: check
                                        visible: chip.checked
                                        anchors.left: parent.left
                                        anchors.leftMargin: 8
                                        anchors.verticalCenter: parent.verticalCenter
                                        text: "\u2713"
                                        font.pixelSize: 14
                                        color: Theme.colors.onSecondaryContainer
                                    }
                                    Label {
                                        id: chipLabel
                                        anchors.left: chip.checked ? check.right : parent.left
                                        anchors.leftMargin: chip.checked ? 6 : 12
                                        anchors.verticalCenter: parent.verticalCenter
                                        text: chip.text
                                        textFormat: Text.PlainText
                                        font.pixelSize: 13
                                        color: chip.checked ? Theme.colors.onSecondaryContainer
                                                            : Theme.colors.onSurfaceVariant
                                    }
                                }
                            }
                        }
                    }
                }
            }
        }
    }

    FolderDialog {
        id: folderPicker
        title: AppTexts.pick("选择下载位置", "Select download location")
        onAccepted: if (dialog.dialogState) dialog.dialogState.folderChosen(selectedFolder)
        onRejected: if (dialog.dialogState) dialog.dialogState.folderChoiceCancelled()
    }

    Connections {
        target: dialog.dialogState
        function onFolderPickerRequested(folder) {
            folderPicker.currentFolder = folder
            folderPicker.open()
        }
    }
}
