import QtQuick
import Velloria

// The page frame behind PageScaffold: the page's background, the toolbar
// when the page has a title, and the content area below it. Under the default
// theme a page without a colour of its own shows the background picture
// (blurred as the theme settings say) below its content.
Item {
    id: scaffold
    objectName: "toolbarScaffold"

    // A text or a Component; none (empty) gives no toolbar and no back button.
    property var title: ""
    property alias actions: toolbar.actions
    // undefined keeps the theme's background.
    property var backgroundColor: undefined
    default property alias content: contentArea.data
    readonly property bool hasTitle: typeof title === "string" ? title.length > 0
                                                               : title !== undefined && title !== null

    Rectangle {
        anchors.fill: parent
        color: scaffold.backgroundColor !== undefined ? scaffold.backgroundColor : "transparent"
    }

    Item {
        id: contentArea
        objectName: "scaffoldContentArea"
        anchors.top: scaffold.hasTitle ? toolbar.bottom : parent.top
        anchors.left: parent.left
        anchors.bottom: parent.bottom
        width: Math.max(300, parent.width)

        BackgroundPicture {
            anchors.fill: parent
            z: -1
            visible: scaffold.backgroundColor === undefined
            source: toolbar.toolbar.backgroundSource
            blur: toolbar.toolbar.backgroundBlur
        }
    }

    PageToolBar {
        id: toolbar
        anchors.left: parent.left
        anchors.right: parent.right
        visible: scaffold.hasTitle
        height: visible ? 52 : 0
        title: scaffold.title
    }

    // The page's route is read once, after its first frame.
    Component.onCompleted: Qt.callLater(readRoute)
    function readRoute() {
        for (let item = scaffold.parent; item; item = item.parent) {
            if (item.routePath !== undefined && item.routeLocation !== undefined) {
                toolbar.routePath = item.routePath
                return
            }
        }
    }
}
