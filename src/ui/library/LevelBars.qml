import QtQuick

// The playing mark of the current row: three small bars that rise and fall,
// or a still now-playing glyph when power saving is on.
Item {
    id: bars
    property color color: "#FF9800"
    property bool still: true
    implicitWidth: 26
    implicitHeight: 26
    Accessible.ignored: true

    Text {
        anchors.centerIn: parent
        visible: bars.still
        text: "\u266B"
        textFormat: Text.PlainText
        font.pixelSize: 20
        color: bars.color
    }

    Row {
        anchors.centerIn: parent
        visible: !bars.still
        spacing: 2
        height: 14

        Repeater {
            model: 3
            Rectangle {
                id: bar
                required property int index
                width: 3
                radius: 1
                anchors.bottom: parent.bottom
                color: bars.color
                height: 4

                SequentialAnimation on height {
                    running: !bars.still && bars.visible
                    loops: Animation.Infinite
                    NumberAnimation { to: 14; duration: 300 + bar.index * 90 }
                    NumberAnimation { to: 4; duration: 300 + bar.index * 90 }
                }
            }
        }
    }
}
