import QtQuick
import QtQuick.Dialogs

// The file dialog behind the C++ file picker: it hands the chosen file, or
// "" for none, to `receiver` once, then the picker destroys it.
FileDialog {
    id: dialog
    objectName: "filePickerDialog"

    property var receiver: null

    onAccepted: receiver.finish(dialog.selectedFile.toString())
    onRejected: receiver.finish("")
}
