import QtQuick
import QtQuick.Controls
import Velloria

// The root view: the main window. Its pages arrive with the app shell.
ApplicationWindow {
    id: root
    objectName: "mainWindow"
    visible: false
    width: 1000
    height: 600
    title: "Velloria"
    color: ThemeNotifier.dark ? "#1e1e1e" : "#f5f5f5"

    Shortcut {
        // The platform's quit command; closing the window only hides it.
        sequence: StandardKey.Quit
        context: Qt.ApplicationShortcut
        onActivated: Qt.quit()
    }

    Label {
        anchors.centerIn: parent
        text: "Velloria"
        textFormat: Text.PlainText
        color: ThemeNotifier.primaryColor
        font.pixelSize: 28
    }
}
