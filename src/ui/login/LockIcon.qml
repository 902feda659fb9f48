import QtQuick

// A padlock, closed for an https address and open for an http one.
Item {
    id: icon
    property bool locked: true
    property color color: "white"

    width: 16
    height: 18
    Accessible.ignored: true

    Rectangle {
        // The shackle; an open lock lifts it and swings it aside.
        x: icon.locked ? 3 : 8
        y: icon.locked ? 0 : -3
        width: 10
        height: 12
        radius: 5
        color: "transparent"
        border.color: icon.color
        border.width: 2
    }

    Rectangle {
        y: 7
        width: 16
        height: 11
        radius: 2
        color: icon.color
    }
}
