import QtQuick
import QtQuick.Window
import Velloria

// The dialog routes above everything else (the text-input dialog): each over
// a barrier of black at 50 % that dismisses it, sliding up from one height
// below and fading in, eased in and out over 200 ms.
Item {
    id: routeLayer
    objectName: "dialogRouteLayer"
    visible: DialogRoutes.count > 0

    // The keyboard goes back where it was once the last route is gone.
    property Item focusBefore: null
    function noteFocus() {
        if (focusBefore !== null)
            return
        for (let p = Window.activeFocusItem; p; p = p.parent)
            if (p === routeLayer)
                return
        focusBefore = Window.activeFocusItem
    }
    Connections {
        target: DialogRoutes
        function onRowsAboutToBeInserted() { routeLayer.noteFocus() }
    }
    onVisibleChanged: {
        if (!visible && focusBefore) {
            focusBefore.forceActiveFocus()
            focusBefore = null
        }
    }

    Repeater {
        model: DialogRoutes

        delegate: Item {
            id: route
            required property int index
            required property int routeId
            required property url source
            required property QtObject dialogState
            required property bool closing

            width: routeLayer.width
            height: routeLayer.height
            readonly property bool onTop: index === DialogRoutes.count - 1

            // slideUpFadeTransition: 0 below and clear, 1 in place.
            property real a: 0
            Component.onCompleted: a = Qt.binding(() => route.closing ? 0 : 1)
            Behavior on a {
                NumberAnimation {
                    duration: 200
                    easing.type: Easing.Bezier
                    easing.bezierCurve: [0.42, 0, 0.58, 1, 1, 1]
                }
            }

            MouseArea {
                objectName: "dialogBarrier"
                anchors.fill: parent
                acceptedButtons: Qt.AllButtons
                onClicked: DialogRoutes.dismiss(route.routeId)
                onWheel: wheel => wheel.accepted = true
                Accessible.role: Accessible.Button
                Accessible.name: AppTexts.pick("关闭", "Dismiss")

                Rectangle {
                    anchors.fill: parent
                    color: "#80000000"
                    opacity: route.a
                }
            }

            Loader {
                id: page
                width: route.width
                height: route.height
                y: (1 - route.a) * route.height
                opacity: route.a
                source: route.source
                focus: route.onTop && !route.closing
                onLoaded: {
                    item.dialogState = route.dialogState
                    if ("windowY" in item)
                        item.windowY = Qt.binding(() => page.y)
                }
            }

            Shortcut {
                sequence: "Escape"
                enabled: route.onTop && !route.closing
                onActivated: DialogRoutes.dismiss(route.routeId)
            }
        }
    }
}
