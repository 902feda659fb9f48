import QtQuick
import Velloria

// Around the window's content: the window's own keys (back, the now-playing
// panel, search from the home page). They are window shortcuts rather than
// key handlers, since a focused button or list takes Space and the arrows
// with any modifier before they could bubble up here; a text field still
// keeps the keys it types with.
FocusScope {
    id: scope
    objectName: "keyboardShortcutScope"

    Shortcut {
        sequence: "Alt+Left"
        onActivated: KeyboardShortcuts.handleGlobalKeyEvent(Qt.Key_Left, Qt.AltModifier)
    }
    Shortcut {
        sequences: ["Alt+Space", "Ctrl+Shift+P"]
        onActivated: KeyboardShortcuts.handleGlobalKeyEvent(Qt.Key_Space, Qt.AltModifier)
    }
    // On other pages the Find key stays with the page.
    Shortcut {
        sequences: [StandardKey.Find]
        enabled: AppRouter.location === "/"
        onActivated: KeyboardShortcuts.handleGlobalKeyEvent(Qt.Key_F, Qt.ControlModifier)
    }
}
