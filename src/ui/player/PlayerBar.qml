import QtQuick
import QtQuick.Controls
import Velloria

// The strip that shows and controls the playing song: along the bottom of
// every page (inShell) and at the bottom of the now-playing panel. Tinted
// from the cover's palette, the tint moving to a new colour in 500 ms.
Item {
    id: bar
    objectName: inShell ? "shellPlayerBar" : "panelPlayerBar"
    property bool inShell: true
    // Opens the play queue; set where the queue sheet lives.
    property var openQueue: null
    // The panel's bar always sits on the dark backdrop.
    readonly property bool dark: inShell ? Theme.dark : true
    readonly property alias model: barState
    // The current tint, read on every frame of its tween.
    property color tint: "transparent"
    readonly property color iconColor: dark ? "white" : "black"

    implicitHeight: 67
    height: 67

    PlayerBarModel {
        id: barState
        inShell: bar.inShell
        onTintAnimationRequested: (from, to) => {
            tintTween.stop()
            tintTween.from = from
            tintTween.to = to
            tintTween.start()
        }
    }

    ColorAnimation {
        id: tintTween
        target: bar
        property: "tint"
        duration: 500
    }

    // Fades in from transparent to the default colour.
    Component.onCompleted: {
        tintTween.from = "transparent"
        tintTween.to = barState.targetColor
        tintTween.start()
    }

    // Lower layer: the 64-px box, 3 px below the top.
    Item {
        id: box
        objectName: "playerBarBox"
        y: 3
        width: parent.width
        height: 64

        // Opaque: the rows scrolling under the bar must not show through its
        // titles. The tint fades in from transparent over the theme's surface.
        Rectangle {
            objectName: "playerBarBase"
            anchors.fill: parent
            visible: bar.inShell
            color: Theme.colors.surface
        }
        Rectangle {
            objectName: "playerBarFill"
            anchors.fill: parent
            visible: bar.inShell
            color: barState.withLightness(bar.tint, bar.dark ? 0.1 : 0.9)
        }

        Item {
            anchors.fill: parent
            anchors.leftMargin: 8
            anchors.rightMargin: 8
            anchors.topMargin: 2
            readonly property bool showSecond: bar.inShell && GlobalFlags.multiSelectBar !== null

            PlayerControlBar {
                objectName: "control_bar"
                anchors.fill: parent
                bar: bar
                opacity: parent.showSecond ? 0 : 1
                visible: opacity > 0
                Behavior on opacity { NumberAnimation { duration: 200 } }
            }

            Loader {
                objectName: "control_bar_second"
                anchors.fill: parent
                active: bar.inShell && GlobalFlags.multiSelectBar !== null
                sourceComponent: GlobalFlags.multiSelectBar
                opacity: parent.showSecond ? 1 : 0
                Behavior on opacity { NumberAnimation { duration: 200 } }
            }
        }
    }

    // Upper layer, across the top edge: the progress line, or a plain line
    // under the multi-select bar.
    Rectangle {
        y: 2
        width: parent.width
        height: 2
        visible: bar.inShell && GlobalFlags.multiSelectBar !== null
        color: barState.withLightness(bar.tint, 0.8)
    }

    PlayerProgressLine {
        y: -2
        width: parent.width
        height: 10
        visible: !(bar.inShell && GlobalFlags.multiSelectBar !== null)
        model: barState
        tint: bar.tint
        dark: bar.dark
    }
}
