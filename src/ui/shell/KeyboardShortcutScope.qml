import QtQuick
import Velloria

// Around the window's content: the keys that bubble up from the focused view
// inside it go to the window's own key handling (back, the now-playing
// panel, search). A text field keeps the keys it types with.
FocusScope {
    id: scope
    objectName: "keyboardShortcutScope"

    Keys.onPressed: event => {
        event.accepted = KeyboardShortcuts.handleGlobalKeyEvent(event.key, event.modifiers)
    }
}
