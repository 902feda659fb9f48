import QtQuick
import Velloria

// The layer above every page where the window's one modal overlay draws its
// state: a barrier that catches every pointer event (and dims the window
// unless transparent), and the panel as a side sheet, a bottom sheet or a
// centred dialog, sliding and fading over 200 ms. A tap on the barrier,
// Escape, or a drag of a sheet toward its edge goes to the notifier.
FocusScope {
    id: layer
    objectName: "modalOverlayLayer"

    readonly property var overlay: ModalOverlayNotifier
    // The panel's view, made from the notifier's content.
    property Item panel: null
    // What frosted panels blur: the page frame below, given by the window.
    property Item backdrop: null

    visible: overlay.visible
    focus: overlay.visible

    Binding {
        target: layer.overlay
        property: "windowSize"
        value: Qt.size(layer.width, layer.height)
    }

    Binding {
        target: layer.overlay
        property: "backdrop"
        value: layer.backdrop
    }

    // 0 hidden, 1 shown; the curve eases out.
    property real t: overlay.showing ? 1 : 0
    Behavior on t {
        NumberAnimation {
            duration: 200
            easing.type: Easing.Bezier
            easing.bezierCurve: [0, 0, 0.58, 1, 1, 1]
        }
    }
    readonly property real slide: (1 - t) * 50
    readonly property bool jumps: overlay.centeredLayout && !overlay.animated

    MouseArea {
        id: barrier
        objectName: "modalBarrier"
        anchors.fill: parent
        acceptedButtons: Qt.AllButtons
        hoverEnabled: true
        onClicked: layer.overlay.barrierTapped()
        onWheel: wheel => wheel.accepted = true
        Accessible.role: Accessible.Button
        Accessible.name: AppTexts.pick("关闭", "Dismiss")

        Rectangle {
            anchors.fill: parent
            color: "#8A000000"
            opacity: layer.overlay.transparentBarrier || !layer.overlay.showing ? 0 : 1
            Behavior on opacity {
                NumberAnimation {
                    duration: 200
                }
            }
        }
    }

    Item {
        id: host
        objectName: "modalContentHost"
        readonly property Item view: layer.overlay.loading ? loadingBox : layer.panel
        width: view ? view.width : 0
        height: view ? view.height : 0
        x: layer.overlay.sideSheet
           ? layer.width - width + layer.slide + layer.overlay.dragOffsetX
           : (layer.width - width) / 2
        y: layer.overlay.sideSheet
           ? (layer.height - height) / 2
           : layer.overlay.bottomSheet
             ? layer.height - height + layer.slide + layer.overlay.dragOffsetY
             : (layer.height - height) / 2
               + (layer.jumps ? 0 : layer.slide + layer.overlay.dragOffsetY)
        opacity: layer.jumps ? (layer.overlay.showing ? 1 : 0) : layer.t

        // Taps on the panel stay in it.
        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.AllButtons
            onWheel: wheel => wheel.accepted = true
        }

        DragHandler {
            id: drag
            target: null
            enabled: !layer.overlay.centeredLayout && layer.overlay.showing
            xAxis.enabled: layer.overlay.sideSheet
            yAxis.enabled: layer.overlay.bottomSheet
            property point last: Qt.point(0, 0)
            onActiveChanged: {
                if (active) {
                    last = Qt.point(0, 0)
                } else {
                    layer.overlay.dragEnd(centroid.velocity.x, centroid.velocity.y)
                }
            }
            onTranslationChanged: {
                if (!active)
                    return
                layer.overlay.dragUpdate(translation.x - last.x, translation.y - last.y)
                last = Qt.point(translation.x, translation.y)
            }
        }

        LoadingBox {
            id: loadingBox
            visible: layer.overlay.loading
            progress: layer.overlay.loadingProgress
            text: layer.overlay.loadingText
        }
    }

    Shortcut {
        sequence: "Escape"
        enabled: layer.overlay.showing && layer.overlay.barrierDismissible
        onActivated: layer.overlay.barrierTapped()
    }

    function makePanel() {
        if (panel) {
            panel.destroy()
            panel = null
        }
        const component = overlay.content
        if (!component || overlay.loading)
            return
        if (component.status !== Component.Ready) {
            console.warn("modal overlay content:", component.errorString())
            return
        }
        panel = component.createObject(host, overlay.contentProperties)
        if (panel)
            panel.forceActiveFocus()
    }

    Connections {
        target: layer.overlay
        function onContentChanged() { layer.makePanel() }
    }

    Component.onCompleted: makePanel()
}
