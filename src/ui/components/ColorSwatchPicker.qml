import QtQuick
import QtQuick.Controls
import Velloria

// A colour row: the preview dot of the chosen colour beside swipeable pages
// of colour dots, with a page indicator. It changes nothing itself: a tap
// tells `colorChanged`, and the owner passes the new `selected`.
Item {
    id: picker
    objectName: "colorSwatchPicker"

    property var pages: HeaderRules.palette()
    property color selected: "white"
    property color indicatorColor: Theme.colors.primary
    property color indicatorDimColor: Qt.rgba(Theme.colors.primary.r, Theme.colors.primary.g, Theme.colors.primary.b, 0.2)
    property alias currentPage: pageView.currentIndex

    signal colorChanged(color picked)

    implicitHeight: 66
    implicitWidth: 400

    Column {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom

        Row {
            width: parent.width
            height: 58

            Item {
                width: 52
                height: parent.height
                Rectangle {
                    objectName: "swatchPreview"
                    anchors.centerIn: parent
                    width: 36
                    height: 36
                    radius: 18
                    color: picker.selected
                    border.color: "white"
                    border.width: 2
                }
            }

            SwipeView {
                id: pageView
                objectName: "swatchPages"
                width: parent.width - 52
                height: parent.height
                clip: true

                Repeater {
                    model: picker.pages
                    Item {
                        id: page
                        required property var modelData
                        readonly property real dot: HeaderRules.swatchSize(modelData.length, picker.width)
                        readonly property real natural: modelData.length * dot * 1.2
                        readonly property real fitScale: Math.min(1, width / Math.max(1, natural),
                                                                  height / (dot * 1.2))

                        Row {
                            anchors.centerIn: parent
                            scale: page.fitScale
                            Repeater {
                                model: page.modelData
                                AbstractButton {
                                    id: swatch
                                    required property color modelData
                                    readonly property bool chosen: Qt.colorEqual(modelData, picker.selected)
                                    width: page.dot * 1.2
                                    height: page.dot * 1.2
                                    Accessible.name: AppTexts.pick("颜色 ", "Colour ") + modelData
                                    onClicked: picker.colorChanged(modelData)
                                    contentItem: Item {
                                        Rectangle {
                                            anchors.centerIn: parent
                                            width: page.dot
                                            height: page.dot
                                            radius: width / 2
                                            color: swatch.modelData
                                            border.color: "white"
                                            border.width: swatch.chosen ? 4 : 2
                                            scale: swatch.pressed ? 0.9 : 1
                                            Behavior on border.width { NumberAnimation { duration: 100 } }
                                            Behavior on scale { SpringAnimation { spring: 4; damping: 0.3 } }
                                        }
                                    }
                                    background: null
                                }
                            }
                        }
                    }
                }
            }
        }

        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 8
            height: 8
            Repeater {
                model: picker.pages.length
                Rectangle {
                    required property int index
                    width: 8
                    height: 8
                    radius: 4
                    color: index === pageView.currentIndex ? picker.indicatorColor : picker.indicatorDimColor
                    TapHandler { onTapped: pageView.setCurrentIndex(index) }
                }
            }
        }
    }
}
