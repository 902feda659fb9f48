import QtQuick
import Qt5Compat.GraphicalEffects
import Velloria

// The playing song's cover as a turning record (the circle style) or as a
// rounded card (square). The caller owns the turning; the disc only follows it.
Item {
    id: disc
    // The cover cut to a circle for the record, and with rounded corners for
    // the card ("" for the application icon).
    property string cover
    property string cardCover: cover
    property DiscRotation discRotation: null
    property bool square: false
    property Component below: null

    Accessible.role: Accessible.Graphic
    Accessible.name: AppTexts.pick("专辑封面", "Album cover")

    readonly property string shownCover: cover !== "" ? cover : "qrc:/Velloria/assets/icons/icon.png"

    AlbumDiscLayout {
        id: layout
        areaWidth: discArea.width
        areaHeight: discArea.height
    }

    Item {
        id: discArea
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: belowLoader.top

        // Square: a card 72 px inside the shorter side.
        Rectangle {
            objectName: "discCard"
            visible: layout.visible && disc.square
            anchors.centerIn: parent
            width: layout.cardSide
            height: width
            radius: 20
            color: "#1FFFFFFF"
            Behavior on width {
                NumberAnimation { duration: 300; easing.type: Easing.Bezier; easing.bezierCurve: [0.42, 0, 0.58, 1, 1, 1] }
            }
            Image {
                anchors.fill: parent
                source: disc.cardCover !== "" ? disc.cardCover : disc.shownCover
                sourceSize: Qt.size(Math.ceil(width * Screen.devicePixelRatio), Math.ceil(height * Screen.devicePixelRatio))
                fillMode: Image.PreserveAspectFit
                asynchronous: true
                smooth: true
            }
        }

        // Circle: the record, turned by the caller's rotation.
        Item {
            id: record
            objectName: "discRecord"
            visible: layout.visible && !disc.square
            anchors.centerIn: parent
            width: layout.discSide
            height: width
            Behavior on width {
                NumberAnimation { duration: 300; easing.type: Easing.Bezier; easing.bezierCurve: [0.42, 0, 0.58, 1, 1, 1] }
            }

            property real angle: 0
            rotation: angle

            NumberAnimation {
                id: turn
                target: record
                property: "angle"
                from: 0
                to: 360
                duration: disc.discRotation ? disc.discRotation.duration : 20000
                loops: Animation.Infinite
                running: true
                paused: !(disc.discRotation && disc.discRotation.turning) || !disc.visible
            }
            Connections {
                target: disc.discRotation
                function onResetRequested() {
                    turn.stop()
                    record.angle = 0
                    turn.start()
                }
            }

            Rectangle {
                anchors.fill: parent
                radius: width / 2
                color: "#4DFFFFFF"
            }
            // The shadow is a shader: the software renderer goes without it.
            Loader {
                anchors.fill: inner
                active: GraphicsInfo.api !== GraphicsInfo.Software
                sourceComponent: RectangularGlow {
                    glowRadius: 10
                    spread: 0.4
                    color: "#42000000"
                    cornerRadius: width / 2 + glowRadius
                }
            }
            Rectangle {
                id: inner
                anchors.centerIn: parent
                width: layout.innerSide
                height: width
                radius: width / 2
                color: "black"
            }
            Rectangle {
                anchors.centerIn: parent
                width: layout.coverSide
                height: width
                radius: width / 2
                color: "white"
                Image {
                    anchors.fill: parent
                    source: disc.shownCover
                    sourceSize: Qt.size(Math.ceil(width * Screen.devicePixelRatio), Math.ceil(height * Screen.devicePixelRatio))
                    fillMode: Image.PreserveAspectFit
                    asynchronous: true
                    smooth: true
                }
            }
            Image {
                anchors.centerIn: parent
                width: layout.innerSide
                height: width
                source: "qrc:/Velloria/assets/images/album_disc.png"
                sourceSize: Qt.size(512, 512)
                smooth: true
                mipmap: true
            }
        }
    }

    Loader {
        id: belowLoader
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: item ? item.implicitHeight : 0
        sourceComponent: disc.below
    }
}
