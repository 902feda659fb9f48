import QtQuick

// The layer above every page where the one modal overlay shows its content;
// the overlay's notifier and its barrier come with the overlay itself.
Item {
    objectName: "modalOverlayLayer"
    visible: false
}
