import QtQuick
import Velloria

// A one-line box that scrolls its content sideways when it is wider than the
// box: after `pause` ms, looping (the content leaves to the left while a copy
// follows) or one way (until its end shows). A content of the same width as
// the last one does not restart the scroll.
Item {
    id: marquee
    // The content; as a rule a one-line Text.
    property Component content: null
    property real gap: 10
    property real speed: 40
    property bool loop: true
    property int pause: 1000
    property bool centerWhenFits: false
    readonly property alias overflowing: state.overflowing

    implicitHeight: 20
    clip: true

    function measureContent() {
        state.measure(first.width)
    }

    MarqueeState {
        id: state
        gap: marquee.gap
        speed: marquee.speed
        loop: marquee.loop
        pause: marquee.pause
        centerWhenFits: marquee.centerWhenFits
        boxWidth: marquee.width
        onScrollRequested: {
            scroll.stop()
            scroll.to = state.scrollTarget
            scroll.duration = state.scrollDuration
            scroll.start()
        }
        onScrollReset: scroll.stop()
    }

    // A timer, not Qt.callLater: it goes with the box, so a box destroyed
    // right after it was made is never measured.
    Timer {
        id: measureLater
        interval: 0
        onTriggered: marquee.measureContent()
    }

    NumberAnimation {
        id: scroll
        target: state
        property: "offset"
        from: 0
        easing.type: Easing.Linear
    }

    Row {
        x: state.leadingGap - state.offset
        height: parent.height

        Loader {
            id: first
            height: parent.height
            sourceComponent: marquee.content
            // Measured after the frame's layout, as the content settled.
            onWidthChanged: measureLater.restart()
            onLoaded: measureLater.restart()
        }

        Item {
            width: state.trailingGap
            height: 1
        }

        Loader {
            height: parent.height
            active: state.overflowing
            sourceComponent: marquee.content
        }
    }
}
