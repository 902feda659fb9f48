import QtQuick
import QtQuick.Controls
import QtQuick.Shapes
import Velloria

// The donut of the storage shares with its legend: 10 above, the ring, and
// one centred row of the three kinds. The sections come from the page's
// state, which also tells which one the pointer is over.
Item {
    id: chart
    objectName: "storageChart"

    required property StorageSettingsPageState storage
    property real chartHeight: 0

    implicitHeight: 10 + chartHeight + legend.implicitHeight + 10

    Item {
        id: donut
        objectName: "storageDonut"
        y: 10
        width: chart.width
        height: chart.chartHeight

        // One layer per kind, kept while its share changes so that the
        // changes animate; a kind without a share draws nothing.
        Repeater {
            model: 3
            delegate: Item {
                id: layer
                required property int index
                readonly property var section: {
                    const list = chart.storage.sections
                    for (let i = 0; i < list.length; ++i)
                        if (list[i].kind === index)
                            return list[i]
                    return null
                }
                readonly property bool shown: section !== null
                readonly property real inner: shown ? section.innerRadius : 40
                property real outer: shown ? section.outerRadius : 40
                property real start: shown ? section.startAngle : -90
                property real sweep: shown ? section.sweepAngle : 0
                Behavior on outer { NumberAnimation { duration: 150; easing.type: Easing.Linear } }
                Behavior on start { NumberAnimation { duration: 150; easing.type: Easing.Linear } }
                Behavior on sweep { NumberAnimation { duration: 150; easing.type: Easing.Linear } }

                anchors.fill: parent
                visible: shown && sweep > 0

                Shape {
                    anchors.fill: parent
                    ShapePath {
                        fillColor: "transparent"
                        strokeColor: chart.storage.kindColor(layer.index)
                        strokeWidth: Math.max(0, layer.outer - layer.inner)
                        capStyle: ShapePath.FlatCap
                        PathAngleArc {
                            centerX: donut.width / 2
                            centerY: donut.height / 2
                            radiusX: (layer.inner + layer.outer) / 2
                            radiusY: radiusX
                            startAngle: layer.start
                            sweepAngle: layer.sweep
                            moveToStart: true
                        }
                    }
                }

                Text {
                    objectName: "sectionTitle" + layer.index
                    visible: layer.shown && text.length > 0
                    text: layer.shown ? layer.section.title : ""
                    textFormat: Text.PlainText
                    x: donut.width / 2 + (layer.shown ? layer.section.titleX : 0) - width / 2
                    y: donut.height / 2 + (layer.shown ? layer.section.titleY : 0) - height / 2
                    color: chart.storage.titleColor
                    style: Text.Raised
                    styleColor: chart.storage.titleShadowColor
                    font.bold: true
                    font.pixelSize: layer.shown ? layer.section.titleSize : 16
                }
            }
        }

        MouseArea {
            anchors.fill: parent
            hoverEnabled: true
            acceptedButtons: Qt.LeftButton
            onEntered: chart.storage.pointerMoved(mouseX - width / 2, mouseY - height / 2)
            onPressed: mouse => chart.storage.pointerMoved(mouse.x - width / 2,
                                                           mouse.y - height / 2)
            onPositionChanged: mouse => chart.storage.pointerMoved(mouse.x - width / 2,
                                                                   mouse.y - height / 2)
            onReleased: chart.storage.pointerEnded()
            onCanceled: chart.storage.pointerEnded()
            onExited: chart.storage.pointerEnded()
        }
    }

    Row {
        id: legend
        objectName: "storageLegend"
        anchors.horizontalCenter: parent.horizontalCenter
        y: donut.y + donut.height + 10
        spacing: 16

        Repeater {
            model: [AppTexts.pick("音频", "Audio"), AppTexts.pick("元数据", "Metadata"),
                    AppTexts.pick("其他", "Other")]
            delegate: Row {
                required property int index
                required property string modelData
                spacing: 6

                Rectangle {
                    anchors.verticalCenter: parent.verticalCenter
                    width: 12
                    height: 12
                    radius: 6
                    color: chart.storage.kindColor(parent.index)
                }
                Label {
                    anchors.verticalCenter: parent.verticalCenter
                    text: parent.modelData
                    textFormat: Text.PlainText
                    font.pixelSize: 13
                    color: Theme.colors.onBackground
                }
            }
        }
    }
}
