import QtQuick
import QtQuick.Controls
import QtQuick.Dialogs
import Velloria

// The default theme's picture: import one, choose its blur while watching
// the preview, then save it, or reset to the built-in picture.
RoutePage {
    id: page
    objectName: "customBackgroundSettingsPage"
    Accessible.role: Accessible.Pane
    Accessible.name: AppTexts.pick("自定义背景", "Custom Background")

    readonly property alias backgroundModel: backgroundState

    CustomBackgroundSettingsPageState {
        id: backgroundState
        overlay: ModalOverlayNotifier
    }

    PageScaffold {
        anchors.fill: parent
        title: AppTexts.pick("自定义背景", "Custom Background")
        actions: [
            ToolbarButton {
                objectName: "resetBackgroundButton"
                glyph: "\u21BA"
                caption: AppTexts.pick("重置", "Reset")
                label: AppTexts.pick("重置", "Reset")
                onClicked: backgroundState.reset()
            }
        ]

        Column {
            anchors.fill: parent

            Item {
                id: previewArea
                width: parent.width
                height: parent.height - divider.height - blurLabel.height - controls.height
                        - Metrics.pageBottomPadding - 24

                Rectangle {
                    objectName: "backgroundPreview"
                    anchors.centerIn: parent
                    width: parent.width * 0.9
                    height: parent.height * 0.9
                    radius: 10
                    color: "transparent"
                    clip: true

                    BackgroundPicture {
                        objectName: "backgroundPreviewPicture"
                        anchors.fill: parent
                        source: backgroundState.previewSource
                        blur: backgroundState.blurLevel
                    }
                    Rectangle {
                        anchors.fill: parent
                        radius: 10
                        color: "transparent"
                        border.width: 1
                        border.color: "#3DFFFFFF"
                    }
                }
            }

            Rectangle {
                id: divider
                width: parent.width
                height: 1
                color: Theme.colors.outlineVariant
            }

            Label {
                id: blurLabel
                objectName: "blurLevelText"
                width: parent.width
                topPadding: 12
                bottomPadding: 4
                horizontalAlignment: Text.AlignHCenter
                text: backgroundState.blurText
                textFormat: Text.PlainText
                font.pixelSize: 14
                color: Theme.colors.onSurface
            }

            Item {
                id: controls
                width: parent.width
                height: 56

                ToolButton {
                    id: importButton
                    objectName: "importBackgroundButton"
                    anchors.left: parent.left
                    anchors.leftMargin: 16
                    anchors.verticalCenter: parent.verticalCenter
                    enabled: !backgroundState.importing
                    text: "\u{1F5BC}"
                    font.pixelSize: 22
                    Accessible.name: AppTexts.pick("导入图片", "Import Picture")
                    ToolTip.visible: hovered
                    ToolTip.text: Accessible.name
                    onClicked: backgroundState.pickBackgroundImage()
                }
                Slider {
                    objectName: "blurSlider"
                    anchors.left: importButton.right
                    anchors.right: saveButton.left
                    anchors.leftMargin: 8
                    anchors.rightMargin: 8
                    anchors.verticalCenter: parent.verticalCenter
                    from: 0
                    to: 100
                    value: backgroundState.blurLevel
                    focusPolicy: Qt.StrongFocus
                    Accessible.name: AppTexts.pick("模糊程度", "Blur Level")
                    onMoved: backgroundState.moveBlur(value)
                }
                DialogButton {
                    id: saveButton
                    objectName: "saveBackgroundButton"
                    anchors.right: parent.right
                    anchors.rightMargin: 16
                    anchors.verticalCenter: parent.verticalCenter
                    implicitHeight: 36
                    leftPadding: 20
                    rightPadding: 20
                    font.pixelSize: 15
                    text: AppTexts.pick("保存", "Save")
                    onClicked: backgroundState.save()
                }
            }
        }
    }

    FileDialog {
        id: imagePicker
        objectName: "backgroundImagePicker"
        title: AppTexts.pick("选择图片", "Choose a picture")
        fileMode: FileDialog.OpenFile
        nameFilters: [AppTexts.pick("图片", "Images") + " (*.bmp *.gif *.jpeg *.jpg *.png)"]
        onAccepted: backgroundState.imageChosen(selectedFile)
        onRejected: backgroundState.imageChoiceCancelled()
    }

    Connections {
        target: backgroundState
        function onImagePickerRequested() { imagePicker.open() }
    }
}
