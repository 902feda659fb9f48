import QtQuick
import Velloria

// Five amber stars, 24 px each with 4 px on each side; half stars when asked.
// A tap on a star's left half chooses the half star. Ignores input while busy.
Row {
    id: bar
    property real value: 0
    property bool halfStars: false
    property bool busy: false
    signal chosen(real stars)

    spacing: 0
    Accessible.role: Accessible.Slider
    Accessible.name: AppTexts.pick("评分", "Rating")

    Repeater {
        model: 5
        delegate: Item {
            id: cell
            required property int index
            objectName: "ratingStar" + index
            width: 32
            height: 32
            readonly property real part: Math.max(0, Math.min(1, bar.value - index))

            MenuGlyph {
                anchors.centerIn: parent
                name: "star"
                size: 24
                color: "#33FFC107"
            }
            Item {
                anchors.verticalCenter: parent.verticalCenter
                x: 4
                width: 24 * (cell.part >= 1 ? 1 : cell.part >= 0.5 ? 0.5 : 0)
                height: 24
                clip: true
                MenuGlyph {
                    name: "star"
                    size: 24
                    color: "#FFC107"
                }
            }
            MouseArea {
                anchors.fill: parent
                enabled: !bar.busy
                onClicked: mouse => {
                    const half = bar.halfStars && mouse.x < width / 2
                    bar.chosen(cell.index + (half ? 0.5 : 1))
                }
            }
        }
    }
}
