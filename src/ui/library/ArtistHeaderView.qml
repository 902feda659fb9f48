import QtQuick
import QtQuick.Controls
import Velloria

// The artist page's header content at an expansion (1 open, 0 closed): the
// round picture shrinking and fading, the name, the rating bar and the counts.
Item {
    id: view
    required property ArtistDetailModel detail
    property real expansion: 1
    property real baseSize: 200

    Column {
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.verticalCenter: parent.verticalCenter
        spacing: 6
        width: parent.width - 32

        Rectangle {
            objectName: "artistPictureFrame"
            anchors.horizontalCenter: parent.horizontalCenter
            width: picture.size + 8
            height: width
            radius: width / 2
            visible: view.expansion > 0.02
            opacity: view.expansion
            color: Theme.colors.surface
            border.color: Qt.rgba(0, 0, 0, 0.12)
            border.width: 1

            CoverImageView {
                id: picture
                objectName: "artistPicture"
                anchors.centerIn: parent
                // The frame's height also holds the rest of the column.
                size: Math.max(0, Math.min(view.baseSize, view.height - 110) * view.expansion)
                radius: size / 2
                fit: Image.PreserveAspectCrop
                coverKey: view.detail.coverKey
                backgroundColor: view.detail.backgroundColor
                placeholder: Component {
                    Rectangle {
                        radius: width / 2
                        color: view.detail.backgroundColor !== undefined ? view.detail.backgroundColor
                                                                         : Theme.colors.surfaceVariant
                        Image {
                            anchors.fill: parent
                            anchors.margins: parent.width * 0.15
                            source: "qrc:/Velloria/assets/images/album_disc.png"
                            sourceSize: Qt.size(256, 256)
                            fillMode: Image.PreserveAspectFit
                        }
                    }
                }
            }
        }

        TextEdit {
            objectName: "artistName"
            anchors.horizontalCenter: parent.horizontalCenter
            width: Math.min(implicitWidth, parent.width)
            text: view.detail.name
            textFormat: TextEdit.PlainText
            readOnly: true
            selectByMouse: true
            wrapMode: TextEdit.Wrap
            horizontalAlignment: TextEdit.AlignHCenter
            font.pixelSize: 20
            font.bold: true
            color: Theme.colors.onSurface
            Accessible.name: text
        }

        RatingBar {
            objectName: "artistRatingBar"
            anchors.horizontalCenter: parent.horizontalCenter
            visible: view.detail.showRatingBar
            value: view.detail.stars
            halfStars: view.detail.halfStars
            busy: view.detail.ratingBusy
            starSize: 18
            onRated: stars => view.detail.rateStars(stars)
        }

        Label {
            objectName: "artistCounts"
            anchors.horizontalCenter: parent.horizontalCenter
            text: view.detail.countsText
            textFormat: Text.PlainText
            font.pixelSize: 13
            color: Theme.colors.onSurfaceVariant
        }
    }
}
