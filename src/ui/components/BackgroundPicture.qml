import QtQuick
import Qt5Compat.GraphicalEffects

// The default theme's picture below a page: scaled to cover, centred, drawn
// with a low filter quality, blurred when the theme settings ask for it.
Item {
    id: picture
    property url source
    property real blur: 0

    visible: source.toString().length > 0
    clip: true

    Image {
        id: image
        anchors.fill: parent
        source: picture.source
        fillMode: Image.PreserveAspectCrop
        horizontalAlignment: Image.AlignHCenter
        verticalAlignment: Image.AlignVCenter
        smooth: false
        asynchronous: true
        sourceSize: Qt.size(picture.width, picture.height)
        visible: picture.blur <= 0 || GraphicsInfo.api === GraphicsInfo.Software
    }

    Loader {
        anchors.fill: parent
        active: picture.blur > 0 && GraphicsInfo.api !== GraphicsInfo.Software
                && picture.visible
        // Made once per picture and size: a frame over a still picture only
        // draws the blurred copy, never the blur passes again.
        sourceComponent: GaussianBlur {
            cached: true
            source: image
            deviation: picture.blur
            radius: Math.min(64, Math.ceil(picture.blur * 2))
            samples: 1 + 2 * Math.min(64, Math.ceil(picture.blur * 2))
        }
    }
}
