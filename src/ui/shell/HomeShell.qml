import QtQuick
import Velloria

// The home shell: for now only its page area, where the shell navigator shows
// the current page. The sidebar and the player bar come with the shell itself.
Item {
    objectName: "homeShell"

    RouterView {
        anchors.fill: parent
    }
}
