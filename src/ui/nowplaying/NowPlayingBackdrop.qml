import QtQuick
import Velloria

// The blurred cover behind the now-playing views: two layers over the whole
// area, the notifier's slot A below (the default background before the first
// cover) and slot B above; a swap fades one out and the other in. The
// pictures arrive blurred, so no effect layer is needed and every renderer
// draws them.
Item {
    id: backdrop
    property CoverImageNotifier notifier: null
    property int fadeDuration: 500

    Image {
        objectName: "backdropLayerA"
        anchors.fill: parent
        source: backdrop.notifier ? backdrop.notifier.sourceA : ""
        visible: source !== ""
        fillMode: Image.PreserveAspectCrop
        smooth: true
        cache: false
        opacity: !backdrop.notifier || backdrop.notifier.showA ? 1 : 0
        Behavior on opacity { NumberAnimation { duration: backdrop.fadeDuration } }
    }
    Image {
        objectName: "backdropLayerB"
        anchors.fill: parent
        source: backdrop.notifier ? backdrop.notifier.sourceB : ""
        visible: source !== ""
        fillMode: Image.PreserveAspectCrop
        smooth: true
        cache: false
        opacity: backdrop.notifier && !backdrop.notifier.showA ? 1 : 0
        Behavior on opacity { NumberAnimation { duration: backdrop.fadeDuration } }
    }
}
