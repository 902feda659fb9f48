import QtQuick
import Velloria

// Five amber stars, `starSize` each with 4 px on each side; half stars when
// asked. A tap on a star's left half chooses the half star; the owner sets
// `value` from what it stores. Ignores input while busy.
Row {
    id: bar
    objectName: "ratingBar"
    property real value: 0
    property bool halfStars: false
    property bool busy: false
    property real starSize: 24
    signal rated(real stars)

    spacing: 0
    Accessible.role: Accessible.Slider
    Accessible.name: AppTexts.pick("评分 ", "Rating ") + value

    Repeater {
        model: 5
        delegate: Item {
            id: cell
            required property int index
            objectName: "ratingStar" + index
            width: bar.starSize + 8
            height: bar.starSize + 8
            readonly property real part: Math.max(0, Math.min(1, bar.value - index))

            MenuGlyph {
                anchors.centerIn: parent
                name: "star"
                size: bar.starSize
                color: "#33FFC107"
            }
            Item {
                anchors.verticalCenter: parent.verticalCenter
                x: 4
                width: bar.starSize * (cell.part >= 1 ? 1 : cell.part >= 0.5 ? 0.5 : 0)
                height: bar.starSize
                clip: true
                MenuGlyph {
                    name: "star"
                    size: bar.starSize
                    color: "#FFC107"
                }
            }
            MouseArea {
                anchors.fill: parent
                enabled: !bar.busy
                onClicked: mouse => {
                    const half = bar.halfStars && mouse.x < width / 2
                    bar.rated(cell.index + (half ? 0.5 : 1))
                }
            }
        }
    }
}
