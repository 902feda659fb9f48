import QtQuick
import QtQuick.Controls
import Velloria

// The playback-speed sheet: the current speed, a slider from 0 to 2 in steps
// of 0.1 with its scale marks, and five presets. Every change is applied at once.
ModalPanel {
    id: panel
    objectName: "speedPanel"
    showHandle: true
    floating: false

    property SpeedPanelModel panelModel: null
    readonly property real speed: panelModel ? panelModel.speed : 1
    readonly property color markColor: AppearanceNotifier.dark ? "white" : "black"

    shownTitle: AppTexts.pick("播放速度", "Speed")
    header: Label {
        leftPadding: 16
        rightPadding: 16
        verticalAlignment: Text.AlignVCenter
        horizontalAlignment: Text.AlignLeft
        text: panel.shownTitle
        textFormat: Text.PlainText
        maximumLineCount: 1
        elide: Text.ElideRight
        font.pixelSize: 16
        font.weight: 700
        color: Theme.colors.onSurface
    }

    Column {
        anchors.fill: parent
        anchors.bottomMargin: Metrics.bottomSafeInset
        topPadding: 16
        spacing: 16

        Label {
            objectName: "currentSpeedText"
            x: 16
            text: AppTexts.pick("当前: ", "Current: ") + (panel.panelModel ? panel.panelModel.speedText : "1.0x")
            textFormat: Text.PlainText
            font.pixelSize: 14
            color: Theme.colors.onSurface
        }

        Item {
            x: 16
            width: parent.width - 32
            height: 100

            Slider {
                id: slider
                objectName: "speedSlider"
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                from: 0
                to: 2
                stepSize: 0.1
                snapMode: Slider.SnapAlways
                value: panel.speed
                Accessible.name: AppTexts.pick("播放速度", "Speed")
                onMoved: if (panel.panelModel) panel.panelModel.dragTo(value)
                onPressedChanged: if (!pressed && panel.panelModel) panel.panelModel.release(value)

                background: Item {
                    x: slider.leftPadding
                    y: slider.topPadding + slider.availableHeight / 2 - height / 2
                    width: slider.availableWidth
                    height: 3

                    Rectangle {
                        anchors.fill: parent
                        radius: 20
                        color: Qt.rgba(Theme.colors.secondary.r, Theme.colors.secondary.g,
                                       Theme.colors.secondary.b, 0.2)
                    }

                    // Scale marks: a small mark per tenth, a large one per whole speed.
                    Repeater {
                        model: 21
                        delegate: Rectangle {
                            required property int index
                            readonly property bool large: index % 10 === 0
                            x: index / 20 * parent.width - width / 2
                            y: 10
                            width: large ? 2 : 1
                            height: large ? 10 : 5
                            color: panel.markColor
                            opacity: large ? 1 : 0.5
                        }
                    }
                    Repeater {
                        model: ["0.0x", "1.0x", "2.0x"]
                        delegate: Text {
                            required property int index
                            required property string modelData
                            x: index / 2 * parent.width - width / 2
                            y: 24
                            text: modelData
                            textFormat: Text.PlainText
                            font.pixelSize: 12
                            color: panel.markColor
                        }
                    }
                }
                handle: Rectangle {
                    x: slider.leftPadding + slider.visualPosition * (slider.availableWidth - width)
                    y: slider.topPadding + slider.availableHeight / 2 - height / 2
                    width: 20
                    height: 20
                    radius: 10
                    color: "white"
                    border.width: 1
                    border.color: "#26000000"
                }
            }
        }

        Flow {
            x: 16
            width: parent.width - 32
            spacing: 16

            Repeater {
                model: panel.panelModel ? panel.panelModel.presets : []
                delegate: AbstractButton {
                    id: preset
                    required property var modelData
                    objectName: "speedPreset_" + modelData.label
                    width: 48
                    height: 48
                    Accessible.role: Accessible.Button
                    Accessible.name: modelData.label
                    onClicked: panel.panelModel.choosePreset(modelData.value)
                    background: Rectangle {
                        radius: 24
                        border.width: 1
                        border.color: Qt.rgba(Theme.colors.secondary.r, Theme.colors.secondary.g,
                                              Theme.colors.secondary.b, 0.5)
                        color: preset.modelData.value === panel.speed
                               ? Qt.rgba(Theme.colors.secondary.r, Theme.colors.secondary.g,
                                         Theme.colors.secondary.b, 0.1)
                               : "transparent"
                    }
                    contentItem: Label {
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                        text: preset.modelData.label
                        textFormat: Text.PlainText
                        font.pixelSize: 13
                        color: Theme.colors.onSurface
                    }
                }
            }
        }
    }
}
