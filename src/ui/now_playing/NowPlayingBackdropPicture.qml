import QtQuick
import Velloria

// The panel's backdrop: the cover decoded at a few dozen pixels and drawn
// over the whole panel, which blurs it at no cost; a new cover fades in
// over 500 ms. The default background shows until the first cover.
Item {
    id: backdrop
    property string source
    property bool showingA: true

    onSourceChanged: {
        const next = source !== "" ? source : "qrc:/Velloria/assets/images/background.png"
        if (showingA) b.source = next
        else a.source = next
        showingA = !showingA
    }

    Image {
        id: a
        anchors.fill: parent
        source: "qrc:/Velloria/assets/images/background.png"
        sourceSize: Qt.size(48, 48)
        fillMode: Image.PreserveAspectCrop
        smooth: true
        asynchronous: true
        opacity: backdrop.showingA ? 1 : 0
        Behavior on opacity { NumberAnimation { duration: 500 } }
    }
    Image {
        id: b
        anchors.fill: parent
        sourceSize: Qt.size(48, 48)
        fillMode: Image.PreserveAspectCrop
        smooth: true
        asynchronous: true
        opacity: backdrop.showingA ? 0 : 1
        Behavior on opacity { NumberAnimation { duration: 500 } }
    }
}
