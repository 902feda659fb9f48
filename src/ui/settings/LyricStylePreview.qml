import QtQuick
import Velloria

// The lyric style page's preview: the built-in background, a veil, and the
// sample lyric at its fixed position in the chosen style. As wide as its
// column and as high as the free height allows, 300 at most.
Item {
    id: preview
    objectName: "lyricStylePreview"

    property var styleModel: null
    property real bottomInset: 0
    // The height the page leaves for it.
    property real freeHeight: 0

    width: parent ? parent.width : 0
    height: styleModel ? styleModel.previewHeight(freeHeight, bottomInset) : 0

    Rectangle {
        id: box
        objectName: "lyricStylePreviewBox"
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        radius: 20
        clip: true
        color: "black"

        Image {
            anchors.fill: parent
            source: preview.styleModel && preview.styleModel.background
                    ? preview.styleModel.background.sourceA : ""
            fillMode: Image.PreserveAspectCrop
            asynchronous: true
            opacity: status === Image.Ready ? 1 : 0
            Behavior on opacity { NumberAnimation { duration: 500 } }
        }

        Rectangle {
            anchors.fill: parent
            color: "black"
            opacity: Theme.dark ? 0.6 : 0.3
        }

        LyricPreview {
            objectName: "lyricStyleSample"
            anchors.fill: parent
            anchors.topMargin: 30
            anchors.bottomMargin: 30
            lines: preview.styleModel ? preview.styleModel.previewLines : []
            style: preview.styleModel ? preview.styleModel.style : null
            currentIndex: preview.styleModel ? preview.styleModel.previewIndex : -1
        }
    }
}
