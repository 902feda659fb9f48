import QtQuick
import QtQuick.Controls
import Velloria

// The root view: the router application in the main window. The general
// theme reaches every control through the palette; the window holds the key
// scope and, bottom to top, the home shell with the current page and the
// modal overlay layer.
ApplicationWindow {
    id: root
    objectName: "mainWindow"
    visible: false
    width: 1000
    height: 600
    title: "Velloria"
    color: Theme.colors.background
    // Sizes in pixels: the desktop's text-size setting leaves the app's text as it is.
    font.pixelSize: 14

    palette.window: Theme.colors.background
    palette.windowText: Theme.colors.onBackground
    palette.base: Theme.colors.surface
    palette.alternateBase: Theme.colors.surfaceVariant
    palette.text: Theme.colors.onSurface
    palette.button: Theme.colors.surfaceVariant
    palette.buttonText: Theme.colors.onSurfaceVariant
    palette.brightText: Theme.colors.onPrimary
    palette.highlight: Theme.colors.primary
    palette.highlightedText: Theme.colors.onPrimary
    palette.placeholderText: Theme.colors.outline
    palette.link: Theme.colors.primary
    palette.toolTipBase: Theme.colors.inverseSurface
    palette.toolTipText: Theme.colors.inverseOnSurface
    palette.light: Theme.colors.surface
    palette.mid: Theme.colors.outlineVariant
    palette.dark: Theme.colors.outline
    palette.shadow: Theme.colors.shadow

    MainWindow {
        window: root
    }

    menuBar: MenuBarShell {}

    Shortcut {
        // The platform's quit command; closing the window only hides it.
        sequence: StandardKey.Quit
        context: Qt.ApplicationShortcut
        onActivated: Qt.quit()
    }

    // The window-wide keys work on every page from here.
    KeyboardShortcutScope {
        id: keyboardShortcutScope
        anchors.fill: parent
        focus: true

        Item {
            anchors.fill: parent
            clip: true

            Item {
                id: pageFrame
                objectName: "pageFrame"
                anchors.fill: parent

                HomeShell {
                    anchors.fill: parent
                }
            }

            ModalOverlayLayer {
                anchors.fill: parent
                backdrop: pageFrame
            }

            // The dialog routes stand above the overlay, the toasts above all.
            DialogRouteLayer {
                anchors.fill: parent
            }

            ToastLayer {
                anchors.top: parent.top
                anchors.right: parent.right
                anchors.margins: 16
            }
        }
    }
}
