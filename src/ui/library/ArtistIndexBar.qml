import QtQuick
import Velloria

// The letters along the artist list's right edge. A touch or a drag over a
// letter scrolls the list to its first row, draws the letter on an accent
// circle and shows it large in the bubble beside the bar.
Item {
    id: bar
    objectName: "artistIndexBar"

    property var letters: []
    property ListView list: null
    property ArtistIndexModel artists: null
    readonly property real letterHeight: 18
    // The letter under the finger, "" when none.
    property string active: ""

    width: 24
    implicitHeight: letters.length * letterHeight
    Accessible.role: Accessible.ScrollBar
    Accessible.name: AppTexts.pick("索引", "Index")

    function jumpTo(y) {
        if (letters.length === 0)
            return
        const at = Math.max(0, Math.min(letters.length - 1, Math.floor(y / letterHeight)))
        const letter = letters[at]
        if (letter === active)
            return
        active = letter
        const row = artists.rowForLetter(letter)
        if (row >= 0)
            list.positionViewAtIndex(row, ListView.Beginning)
    }

    Column {
        id: column
        Repeater {
            model: bar.letters
            Item {
                required property string modelData
                required property int index
                objectName: "indexLetter" + index
                width: bar.width
                height: bar.letterHeight
                Rectangle {
                    anchors.centerIn: parent
                    width: 17
                    height: 17
                    radius: 8.5
                    visible: bar.active === parent.modelData
                    color: Theme.colors.primary
                }
                Text {
                    anchors.centerIn: parent
                    text: parent.modelData
                    textFormat: Text.PlainText
                    font.pixelSize: 11
                    font.bold: true
                    color: bar.active === parent.modelData ? Theme.colors.onPrimary
                                                           : Theme.colors.onSurfaceVariant
                }
            }
        }
    }

    MouseArea {
        // The bar's own height follows the letters at once; the column's
        // waits for its rows to be laid out.
        anchors.fill: parent
        preventStealing: true
        onPressed: mouse => bar.jumpTo(mouse.y)
        onPositionChanged: mouse => bar.jumpTo(mouse.y)
        onReleased: bar.active = ""
        onCanceled: bar.active = ""
    }

    IndexBubble {
        objectName: "indexBubble"
        visible: bar.active !== ""
        letter: bar.active
        x: -width - 16
        y: Math.max(0, bar.letters.indexOf(bar.active) * bar.letterHeight
                       + bar.letterHeight / 2 - height / 2)
    }
}
