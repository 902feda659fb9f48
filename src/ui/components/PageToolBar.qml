import QtQuick
import QtQuick.Controls
import Velloria

// The toolbar on top of every page: a back button while the router can go
// back, the title, the page's own actions, then "Settings", "ThemeSettings",
// "Update" (while a newer build is published) and "Reconnect". As a list's
// pinned header it shows both settings entries everywhere and lets the list
// show through.
Item {
    id: bar
    objectName: "pageToolBar"

    // A text, or a Component of the page's own.
    property var title: ""
    property alias actions: pageActions.children
    property bool pinnedHeader: false
    // The page's route path once read; undefined before.
    property alias routePath: toolbarModel.routePath
    readonly property alias toolbar: toolbarModel

    implicitHeight: 52
    height: 52

    ToolbarModel {
        id: toolbarModel
        objectName: "toolbarModel"
        pinnedHeader: bar.pinnedHeader
    }

    Rectangle {
        anchors.fill: parent
        color: Theme.appBar
        opacity: bar.pinnedHeader ? 0.75 : 1
    }

    Row {
        id: leading
        anchors.left: parent.left
        anchors.leftMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        spacing: 4

        ToolbarButton {
            objectName: "backButton"
            visible: AppRouter.depth > 1
            glyph: "\u2039"
            glyphSize: 28
            label: AppTexts.pick("返回", "Back")
            onClicked: if (AppRouter.canPop()) AppRouter.pop()
        }

        Loader {
            // A text title takes the room it needs, within bounds that leave
            // the actions their place; a page's own title component keeps the
            // fixed slot. The width comes from the text, never from the loaded
            // label, so it cannot feed back into itself.
            width: typeof bar.title === "string"
                   ? Math.min(360, Math.max(150, Math.ceil(titleMetrics.implicitWidth) + 4))
                   : 150
            height: 44
            sourceComponent: typeof bar.title === "string" ? titleText : bar.title
        }

        // Centred on the title: the actions are lower than its slot.
        Row {
            id: pageActions
            anchors.verticalCenter: parent.verticalCenter
            spacing: 4
        }
    }

    // Measures a text title in the label's own font.
    Label {
        id: titleMetrics
        visible: false
        text: typeof bar.title === "string" ? bar.title : ""
        textFormat: Text.PlainText
        font.pixelSize: 16
        font.weight: Font.DemiBold
    }

    Component {
        id: titleText
        Label {
            verticalAlignment: Text.AlignVCenter
            text: bar.title
            textFormat: Text.PlainText
            elide: Text.ElideRight
            font.pixelSize: 16
            font.weight: Font.DemiBold
            color: Theme.onAppBar
        }
    }

    Row {
        anchors.right: parent.right
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        spacing: 4

        Repeater {
            model: toolbarModel.items

            ToolbarButton {
                required property string modelData
                objectName: "toolbar" + modelData
                label: modelData
                glyph: modelData === "Settings" ? "\u2699"
                       : modelData === "ThemeSettings" ? "\u25D1"
                       : modelData === "Update" ? "\u2B06" : "\u27F3"
                glyphRotation: modelData === "Reconnect" ? -45 : 0
                caption: modelData === "Reconnect" ? AppTexts.pick("重新连接", "Reconnect") : ""
                onClicked: bar.activate(modelData)
            }
        }
    }

    Component {
        id: updateDialog
        UpdateDialog {
            toolbar: toolbarModel
        }
    }

    function activate(item) {
        if (item === "Settings")
            AppRouter.push("/settings")
        else if (item === "ThemeSettings")
            AppRouter.push("/settings/theme")
        else if (item === "Update")
            ModalOverlayNotifier.show(updateDialog, {}, {centeredInLandscape: true})
        else if (item === "Reconnect")
            toolbarModel.reconnect()
    }
}
