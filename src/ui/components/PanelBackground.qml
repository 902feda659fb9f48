import QtQuick
import Velloria

// The ground of a panel or dialog: under the default theme a faint white
// over the frosted window behind it, under the others the theme's panel
// colour.
Item {
    id: background

    property real topRadius: 0
    property real bottomRadius: 0
    property real sigmaX: 27
    property real sigmaY: 29
    // Where this area lies in the window, for the frosted look.
    property real windowX: 0
    property real windowY: 0
    property Item backdrop: ModalOverlayNotifier.backdrop
    // The barrier's dimming, which lies between the window and the panel.
    property color barrierColor: "transparent"

    readonly property bool frosted: Metrics.defaultTheme

    FrostedBackdrop {
        anchors.fill: parent
        visible: background.frosted
        source: background.frosted ? background.backdrop : null
        windowX: background.windowX
        windowY: background.windowY
        sigmaX: background.sigmaX
        sigmaY: background.sigmaY
        topRadius: background.topRadius
        bottomRadius: background.bottomRadius
    }

    PanelShape {
        anchors.fill: parent
        visible: background.frosted
        topRadius: background.topRadius
        bottomRadius: background.bottomRadius
        color: background.barrierColor
    }

    PanelShape {
        anchors.fill: parent
        topRadius: background.topRadius
        bottomRadius: background.bottomRadius
        color: background.frosted ? "#0AFFFFFF" : Theme.colors.surface
    }
}
