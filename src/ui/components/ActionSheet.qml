import QtQuick
import QtQuick.Controls
import Velloria

// A titled list of choices in a sheet with a handle. Tapping an enabled row
// runs `selected` with its index; the caller closes the overlay. The sheet
// keeps the list's natural height while that is under half the window (in
// portrait, or everywhere with keepNaturalHeight); the list scrolls only
// past half the window.
ModalPanel {
    id: sheet
    objectName: "actionSheet"

    property list<ActionSheetItem> items
    property bool keepNaturalHeight: false

    signal selected(int index)

    readonly property var metrics: Metrics.actionSheet(items.length, screen.height, landscape,
                                                       keepNaturalHeight)

    showHandle: true
    titleAlignment: Text.AlignLeft
    fixedHeight: metrics.panelHeight

    ListView {
        id: list
        objectName: "actionSheetList"
        anchors.fill: parent
        clip: true
        interactive: sheet.metrics.scrollable
        boundsBehavior: Flickable.StopAtBounds
        bottomMargin: Metrics.bottomSafeInset
        model: sheet.items
        reuseItems: true
        focus: true
        keyNavigationEnabled: true

        delegate: ItemDelegate {
            id: row
            required property var modelData
            required property int index
            readonly property bool choosable: modelData.enabled !== false

            objectName: "actionSheetRow" + index
            width: ListView.view.width
            height: 48
            leftPadding: 16
            rightPadding: 16
            enabled: choosable
            focusPolicy: Qt.StrongFocus
            Accessible.name: modelData.title || ""
            onClicked: sheet.selected(index)

            background: Rectangle {
                color: Theme.colors.onSurface
                opacity: row.down ? 0.12 : (row.visualFocus || row.hovered ? 0.06 : 0)
            }

            contentItem: Row {
                spacing: 8
                readonly property color tint: row.choosable
                                              ? Theme.colors.onSurface
                                              : Qt.rgba(Theme.colors.onSurface.r,
                                                        Theme.colors.onSurface.g,
                                                        Theme.colors.onSurface.b, 0.5)

                SheetIcon {
                    width: 24
                    height: 48
                    icon: row.modelData.leading
                    color: parent.tint
                }

                Label {
                    id: label
                    width: parent.width - 24 - 8 - trailingIcon.width - disabledMark.width
                           - (trailingIcon.width > 0 ? 8 : 0) - (disabledMark.width > 0 ? 8 : 0)
                    height: 48
                    verticalAlignment: Text.AlignVCenter
                    text: row.modelData.title || ""
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    font.pixelSize: 16
                    color: parent.tint
                }

                SheetIcon {
                    id: trailingIcon
                    width: row.modelData.trailing !== undefined && row.modelData.trailing !== null ? 24 : 0
                    height: 48
                    icon: row.modelData.trailing
                    color: parent.tint
                }

                Label {
                    id: disabledMark
                    objectName: "disabledMark"
                    visible: !row.choosable
                    width: visible ? 18 : 0
                    height: 48
                    verticalAlignment: Text.AlignVCenter
                    horizontalAlignment: Text.AlignHCenter
                    // The "not available" mark.
                    text: "\u2298"
                    font.pixelSize: 18
                    color: parent.tint
                }
            }
        }
    }
}
