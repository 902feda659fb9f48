import QtQuick
import Velloria

// Shows only the bottom `strip` pixels of its content: what scrolls above
// them is cut off.
Item {
    id: clipper
    objectName: "bottomClipper"

    property real strip: height
    default property alias content: inner.data
    readonly property real clipTop: HeaderRules.clipTop(height, strip)

    Item {
        id: window
        y: clipper.clipTop
        width: clipper.width
        height: clipper.height - clipper.clipTop
        clip: true

        Item {
            id: inner
            y: -clipper.clipTop
            width: clipper.width
            height: clipper.height
        }
    }
}
