import QtQuick
import Velloria

// The square picture of an album, artist or song from the cover cache: a
// spinner while the first picture loads, the placeholder (or an empty
// square) when there is none. A radius of half the size gives a circle.
Item {
    id: view
    // {type, id, coverArtId, title, artistNames}; type 0 album, 1 artist, 2 song.
    property var coverKey: ({})
    property real size: 48
    property real radius: 0
    // Image.PreserveAspectFit (contain) or Image.PreserveAspectCrop (cover).
    property int fit: Image.PreserveAspectFit
    // The colour behind the picture; none: light grey.
    property var backgroundColor: undefined
    // Shown in the square when there is no picture.
    property Component placeholder: null
    readonly property string file: state.file
    readonly property bool loading: state.loading
    readonly property bool hasPicture: state.file !== "" && picture.status !== Image.Error
    signal loaded(string file)

    implicitWidth: size
    implicitHeight: size
    width: size
    height: size
    Accessible.role: Accessible.Graphic
    Accessible.name: state.title !== "" ? state.title : AppTexts.pick("封面", "Cover")

    CoverImageState {
        id: state
        coverKey: view.coverKey
        radiusFraction: view.size > 0 ? Math.min(view.radius / view.size, 0.5) : 0
        crop: view.fit === Image.PreserveAspectCrop
        onLoaded: file => view.loaded(file)
    }

    Rectangle {
        anchors.fill: parent
        visible: view.hasPicture || (!state.loading && view.placeholder === null)
        radius: view.radius
        color: view.backgroundColor !== undefined ? view.backgroundColor : "#E0E0E0"
    }

    Image {
        id: picture
        objectName: "coverPicture"
        anchors.fill: parent
        visible: view.hasPicture
        source: state.source
        sourceSize.width: Math.ceil(view.size * Screen.devicePixelRatio)
        sourceSize.height: Math.ceil(view.size * Screen.devicePixelRatio)
        asynchronous: true
        fillMode: Image.PreserveAspectFit
        horizontalAlignment: Image.AlignHCenter
        verticalAlignment: Image.AlignVCenter
        smooth: false
        mipmap: false
    }

    Loader {
        anchors.fill: parent
        active: !view.hasPicture && state.loading
        sourceComponent: CoverLoadingBox {
            radius: view.radius
            boxColor: view.backgroundColor
        }
    }

    Loader {
        anchors.fill: parent
        active: !view.hasPicture && !state.loading && view.placeholder !== null
        sourceComponent: view.placeholder
    }
}
