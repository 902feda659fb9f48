import QtQuick
import QtQuick.Controls
import Velloria

// The frame every overlay dialog and sheet sits in. In portrait it is a
// bottom sheet half the window high, in landscape a side sheet 40 % of the
// window wide and as high as it; a fixed height or width overrides either.
// It takes its orientation from where the overlay puts it: a side sheet is
// landscape, a bottom sheet portrait, a centred panel goes by the window.
FocusScope {
    id: panel
    objectName: "modalPanel"

    // The header text; empty shows no header unless `header` is given.
    property string title: ""
    property string shownTitle: title
    property int titleAlignment: Text.AlignLeft
    // A header view of the caller's own, in place of the text.
    property Component header: null
    // A fixed height (undefined, or Infinity, for the default) and a fixed
    // width in landscape (undefined for the default).
    property var fixedHeight: undefined
    property var fixedWidth: undefined
    property bool showHandle: false
    property bool floating: false
    default property alias content: body.data
    readonly property alias body: body

    readonly property size screen: ModalOverlayNotifier.windowSize
    readonly property bool landscape: ModalOverlayNotifier.sideSheet
                                      || (ModalOverlayNotifier.centeredLayout
                                          && Metrics.landscapeScreen(screen.width, screen.height))
    readonly property size panelSize: Metrics.panelSize(fixedHeight, fixedWidth, landscape,
                                                        screen.width, screen.height)
    readonly property var corners: Metrics.panelCorners(floating, landscape)
    readonly property bool hasHeader: header !== null || shownTitle.length > 0

    width: panelSize.width
    height: panelSize.height
    implicitWidth: width
    implicitHeight: height
    focus: true

    Accessible.role: Accessible.Dialog
    Accessible.name: shownTitle

    PanelBackground {
        anchors.fill: parent
        topRadius: panel.corners.topLeft
        bottomRadius: panel.corners.bottomLeft
        windowX: (panel.parent ? panel.parent.x : 0) + panel.x
        windowY: (panel.parent ? panel.parent.y : 0) + panel.y
        barrierColor: ModalOverlayNotifier.transparentBarrier ? "transparent" : "#8A000000"
    }

    SheetHandle {
        id: handle
        anchors.horizontalCenter: parent.horizontalCenter
        visible: panel.showHandle && !panel.landscape
        height: visible ? implicitHeight : 0
    }

    Item {
        id: headerArea
        anchors.top: handle.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        visible: panel.hasHeader
        height: visible ? Math.max(44, headerLoader.implicitHeight) : 0

        Loader {
            id: headerLoader
            anchors.fill: parent
            sourceComponent: panel.header !== null ? panel.header : titleText
        }

        Component {
            id: titleText
            Label {
                leftPadding: 16
                rightPadding: 16
                verticalAlignment: Text.AlignVCenter
                horizontalAlignment: panel.titleAlignment
                text: panel.shownTitle
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                font.pixelSize: 16
                font.weight: Font.Bold
                color: Theme.colors.onSurface
            }
        }

        Rectangle {
            anchors.bottom: parent.bottom
            width: parent.width
            height: 1
            color: Theme.colors.outlineVariant
        }
    }

    Item {
        id: body
        anchors.top: headerArea.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
    }
}
