import QtQuick
import QtQuick.Controls
import Velloria

// What an empty page shows: the alien outline and
// "外星人好像来过这里..." / "It seems like aliens have been here...", in grey.
Item {
    id: placeholder
    objectName: "emptyPlaceholder"
    implicitWidth: column.implicitWidth
    implicitHeight: column.implicitHeight

    Column {
        id: column
        anchors.centerIn: parent
        spacing: 8

        AlienOutlineIcon {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 64
            height: 64
            color: "#9E9E9E"
        }

        Label {
            anchors.horizontalCenter: parent.horizontalCenter
            text: AppTexts.pick("外星人好像来过这里...", "It seems like aliens have been here...")
            font.pixelSize: 16
            color: "#9E9E9E"
        }
    }
}
