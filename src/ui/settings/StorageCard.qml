import QtQuick
import QtQuick.Controls
import Velloria

// One kind of storage: its title, its size in a larger bold font beside a
// "Clean" button where the kind can be cleaned, and what it holds.
Rectangle {
    id: card

    property string title
    property string sizeText
    property string description
    property bool cleanable: false
    property bool busy: false
    signal cleanClicked()

    implicitHeight: column.implicitHeight + 32
    radius: 12
    color: Qt.rgba(Theme.colors.primary.r, Theme.colors.primary.g, Theme.colors.primary.b, 0.1)
    Accessible.role: Accessible.Grouping
    Accessible.name: title

    Column {
        id: column
        x: 16
        y: 16
        width: card.width - 32
        spacing: 8

        Label {
            width: parent.width
            text: card.title
            textFormat: Text.PlainText
            font.pixelSize: 15
            color: Theme.colors.onBackground
        }

        Item {
            width: parent.width
            implicitHeight: Math.max(sizeLabel.implicitHeight, cleanButton.visible
                                     ? cleanButton.implicitHeight : 0)

            Label {
                id: sizeLabel
                objectName: "sizeText"
                anchors.left: parent.left
                anchors.right: cleanButton.visible ? cleanButton.left : parent.right
                anchors.verticalCenter: parent.verticalCenter
                text: card.sizeText
                textFormat: Text.PlainText
                font.pixelSize: 24
                font.bold: true
                elide: Text.ElideRight
                color: Theme.colors.onBackground
            }

            DialogButton {
                id: cleanButton
                objectName: "cleanButton"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                visible: card.cleanable
                enabled: !card.busy
                implicitHeight: 32
                leftPadding: 18
                rightPadding: 18
                font.pixelSize: 14
                text: AppTexts.pick("清理", "Clean")
                Accessible.name: AppTexts.pick("清理", "Clean") + " " + card.title
                onClicked: card.cleanClicked()
            }
        }

        Label {
            width: parent.width
            text: card.description
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.pixelSize: 13
            color: Theme.colors.onSurfaceVariant
        }
    }
}
