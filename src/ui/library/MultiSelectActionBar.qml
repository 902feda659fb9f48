import QtQuick
import QtQuick.Controls
import Velloria

// The batch actions of the list in multi-select mode, in one scrolling row,
// then the close button. The owning page gives the actions.
Item {
    id: bar
    objectName: "multiSelectActionBar"

    default property alias actions: actionRow.data

    signal close()

    implicitHeight: 56

    Flickable {
        anchors.left: parent.left
        anchors.right: closeButton.left
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        height: actionRow.implicitHeight
        contentWidth: actionRow.implicitWidth
        flickableDirection: Flickable.HorizontalFlick
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        Row {
            id: actionRow
            spacing: 8
        }
    }

    ToolButton {
        id: closeButton
        objectName: "closeMultiSelect"
        anchors.right: parent.right
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        text: "\u2715"
        font.pixelSize: 26
        palette.buttonText: Theme.dark ? "white" : "black"
        Accessible.name: AppTexts.pick("关闭", "Close")
        onClicked: bar.close()
    }
}
