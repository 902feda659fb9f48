import QtQuick
import QtQuick.Controls
import Velloria

// One field of the login form: its label, the input and, after a failed
// validation, its rejection text in red.
Column {
    id: field

    property string label: ""
    property string error: ""
    property alias placeholder: input.placeholderText
    property alias text: input.text
    property alias echoMode: input.echoMode
    property alias input: input

    signal edited(string text)
    signal accepted

    spacing: 4

    Label {
        text: field.label
        textFormat: Text.PlainText
        color: Theme.colors.onBackground
        font.pixelSize: 14
    }

    TextField {
        id: input
        objectName: field.objectName + "Input"
        width: field.width
        selectByMouse: true
        leftPadding: 10
        rightPadding: 10
        color: Theme.colors.onSurface
        placeholderTextColor: Theme.colors.outline
        font.pixelSize: 15
        Accessible.name: field.label
        onTextEdited: field.edited(text)
        onAccepted: field.accepted()

        background: Rectangle {
            implicitHeight: 40
            radius: 8
            color: Theme.colors.surface
            border.width: input.activeFocus ? 2 : 1
            border.color: field.error.length > 0 ? Theme.colors.error
                        : input.activeFocus ? Theme.colors.primary : Theme.colors.outlineVariant
        }
    }

    Label {
        objectName: field.objectName + "Error"
        visible: field.error.length > 0
        width: field.width
        wrapMode: Text.Wrap
        text: field.error
        textFormat: Text.PlainText
        color: Theme.colors.error
        font.pixelSize: 12
    }
}
