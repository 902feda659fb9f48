import QtQuick
import Velloria

// Five stars showing `value` (0 to 5); with `halfStars` a tap on a star's
// left half gives a half star. A tap sets `value` and tells `rated`.
Row {
    id: bar
    objectName: "ratingBar"

    property real value: 0
    property bool halfStars: false
    property bool busy: false
    property real starSize: 22

    signal rated(real stars)

    spacing: 2
    opacity: busy ? 0.6 : 1
    Accessible.role: Accessible.Slider
    Accessible.name: AppTexts.pick("评分 ", "Rating ") + value

    Repeater {
        model: 5
        Item {
            id: star
            required property int index
            readonly property real fill: Math.max(0, Math.min(1, bar.value - index))
            objectName: "ratingStar" + index
            width: bar.starSize
            height: bar.starSize

            Text {
                anchors.centerIn: parent
                text: "\u2605"
                font.pixelSize: bar.starSize
                color: Theme.dark ? "#555555" : "#CCCCCC"
            }
            Item {
                anchors.left: parent.left
                anchors.top: parent.top
                anchors.bottom: parent.bottom
                width: parent.width * star.fill
                clip: true
                Text {
                    x: 0
                    width: star.width
                    height: star.height
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    text: "\u2605"
                    font.pixelSize: bar.starSize
                    color: "#FFB300"
                }
            }
            TapHandler {
                enabled: !bar.busy
                onTapped: point => {
                    const half = bar.halfStars && point.position.x < star.width / 2
                    const next = star.index + (half ? 0.5 : 1)
                    bar.value = next
                    bar.rated(next)
                }
            }
        }
    }
}
