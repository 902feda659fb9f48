import QtQuick
import QtQuick.Window
import Velloria

// The layer above every page where the window's one modal overlay draws its
// state: a barrier that catches every pointer event (and dims the window
// unless transparent), and the panel as a side sheet, a bottom sheet or a
// centred dialog, sliding and fading over 200 ms. A tap on the barrier,
// Escape, or a drag of a sheet toward its edge goes to the notifier.
FocusScope {
    id: overlayLayer
    objectName: "modalOverlayLayer"

    // The panel's view, made from the notifier's content.
    property Item panel: null
    // What frosted panels blur: the page frame below, given by the window.
    property Item backdrop: null

    visible: ModalOverlayNotifier.visible
    focus: ModalOverlayNotifier.visible

    Binding {
        target: ModalOverlayNotifier
        property: "windowSize"
        value: Qt.size(overlayLayer.width, overlayLayer.height)
    }

    Binding {
        target: ModalOverlayNotifier
        property: "backdrop"
        value: overlayLayer.backdrop
    }

    // 0 hidden, 1 shown; the curve eases out.
    property real t: ModalOverlayNotifier.showing ? 1 : 0
    Behavior on t {
        NumberAnimation {
            duration: 200
            easing.type: Easing.Bezier
            easing.bezierCurve: [0, 0, 0.58, 1, 1, 1]
        }
    }
    readonly property real slide: (1 - t) * 50
    readonly property bool jumps: ModalOverlayNotifier.centeredLayout && !ModalOverlayNotifier.animated

    MouseArea {
        id: barrier
        objectName: "modalBarrier"
        anchors.fill: parent
        acceptedButtons: Qt.AllButtons
        hoverEnabled: true
        onClicked: ModalOverlayNotifier.barrierTapped()
        onWheel: wheel => wheel.accepted = true
        Accessible.role: Accessible.Button
        Accessible.name: AppTexts.pick("关闭", "Dismiss")

        Rectangle {
            anchors.fill: parent
            color: "#8A000000"
            opacity: ModalOverlayNotifier.transparentBarrier || !ModalOverlayNotifier.showing ? 0 : 1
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
        readonly property Item view: ModalOverlayNotifier.loading ? loadingBox : overlayLayer.panel
        width: view ? view.width : 0
        height: view ? view.height : 0
        x: ModalOverlayNotifier.sideSheet
           ? overlayLayer.width - width + overlayLayer.slide + ModalOverlayNotifier.dragOffsetX
           : (overlayLayer.width - width) / 2
        y: ModalOverlayNotifier.sideSheet
           ? (overlayLayer.height - height) / 2
           : ModalOverlayNotifier.bottomSheet
             ? overlayLayer.height - height + overlayLayer.slide + ModalOverlayNotifier.dragOffsetY
             : (overlayLayer.height - height) / 2
               + (overlayLayer.jumps ? 0 : overlayLayer.slide + ModalOverlayNotifier.dragOffsetY)
        opacity: overlayLayer.jumps ? (ModalOverlayNotifier.showing ? 1 : 0) : overlayLayer.t

        // Taps on the panel stay in it.
        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.AllButtons
            onWheel: wheel => wheel.accepted = true
        }

        DragHandler {
            id: drag
            target: null
            enabled: !ModalOverlayNotifier.centeredLayout && ModalOverlayNotifier.showing
            xAxis.enabled: ModalOverlayNotifier.sideSheet
            yAxis.enabled: ModalOverlayNotifier.bottomSheet
            property point last: Qt.point(0, 0)
            onActiveChanged: {
                if (active) {
                    last = Qt.point(0, 0)
                } else {
                    ModalOverlayNotifier.dragEnd(centroid.velocity.x, centroid.velocity.y)
                }
            }
            onTranslationChanged: {
                if (!active)
                    return
                ModalOverlayNotifier.dragUpdate(translation.x - last.x, translation.y - last.y)
                last = Qt.point(translation.x, translation.y)
            }
        }

        LoadingBox {
            id: loadingBox
            visible: ModalOverlayNotifier.loading
            progress: ModalOverlayNotifier.loadingProgress
            text: ModalOverlayNotifier.loadingText
        }
    }

    // A dialog route above takes Escape first; two live shortcuts on one key
    // would both stay silent.
    Shortcut {
        sequence: "Escape"
        enabled: ModalOverlayNotifier.showing && ModalOverlayNotifier.barrierDismissible
                 && DialogRoutes.count === 0
        onActivated: ModalOverlayNotifier.barrierTapped()
    }

    // The keyboard goes into the panel, and back where it was once the
    // overlay is gone.
    property Item focusBefore: null
    function takeFocus(item) {
        if (focusBefore === null) {
            let inside = false
            for (let p = Window.activeFocusItem; p; p = p.parent)
                inside = inside || p === overlayLayer
            if (!inside)
                focusBefore = Window.activeFocusItem
        }
        item.forceActiveFocus()
    }
    onVisibleChanged: {
        if (!visible && focusBefore) {
            focusBefore.forceActiveFocus()
            focusBefore = null
        }
    }

    function makePanel() {
        if (panel) {
            panel.destroy()
            panel = null
        }
        const component = ModalOverlayNotifier.content
        if (ModalOverlayNotifier.loading)
            takeFocus(overlayLayer)
        if (!component || ModalOverlayNotifier.loading)
            return
        if (component.status !== Component.Ready) {
            console.warn("modal overlay content:", component.errorString())
            return
        }
        panel = component.createObject(host, ModalOverlayNotifier.contentProperties)
        if (panel)
            takeFocus(panel)
    }

    Connections {
        target: ModalOverlayNotifier
        function onContentChanged() { overlayLayer.makePanel() }
    }

    Component.onCompleted: makePanel()
}
