import QtQuick
import QtQuick.Controls
import Velloria

// A page whose view is not built yet: it names its page and its route.
RoutePage {
    id: page
    objectName: "placeholderPage"
    Accessible.role: Accessible.Pane
    Accessible.name: page.pageType

    Column {
        anchors.centerIn: parent
        spacing: 8

        Label {
            anchors.horizontalCenter: parent.horizontalCenter
            text: page.pageType
            textFormat: Text.PlainText
            color: Theme.colors.onBackground
            font.pixelSize: 24
        }

        Label {
            anchors.horizontalCenter: parent.horizontalCenter
            text: page.routeLocation
            textFormat: Text.PlainText
            color: Theme.colors.onSurfaceVariant
            font.pixelSize: 14
        }
    }
}
