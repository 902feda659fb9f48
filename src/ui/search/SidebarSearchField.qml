import QtQuick
import QtQuick.Controls
import Velloria

// The search field at the top of the sidebar: Return searches the text as
// typed (an empty one too) and records it; while it has the focus, up to five
// entries of the history that hold the typed text are offered below it. Up
// and Down pick one of them, Return or a click searches it.
TextField {
    id: field
    objectName: "sidebarSearchField"

    readonly property var suggestions: SearchHistory.suggestionsFrom(SearchHistory.entries, text)
    property int highlighted: -1

    height: 30
    font.pixelSize: 13
    placeholderText: AppTexts.pick("搜索", "Search")
    Accessible.name: placeholderText

    onTextEdited: highlighted = -1
    onAccepted: submit(highlighted >= 0 && highlighted < suggestions.length
                       ? suggestions[highlighted] : text)
    Keys.onDownPressed: highlighted = Math.min(highlighted + 1, suggestions.length - 1)
    Keys.onUpPressed: highlighted = Math.max(highlighted - 1, -1)
    Keys.onEscapePressed: field.focus = false

    function submit(entry) {
        text = entry
        highlighted = -1
        SearchHistory.submit(entry)
        field.focus = false
    }

    Popup {
        objectName: "sidebarSearchSuggestions"
        y: field.height + 2
        width: field.width
        padding: 4
        visible: field.activeFocus && field.suggestions.length > 0
        closePolicy: Popup.NoAutoClose

        contentItem: Column {
            Repeater {
                model: field.suggestions
                delegate: ItemDelegate {
                    id: entry
                    required property string modelData
                    required property int index
                    objectName: "sidebarSuggestion" + index
                    width: parent.width
                    height: 28
                    focusPolicy: Qt.NoFocus
                    highlighted: index === field.highlighted
                    Accessible.name: modelData
                    contentItem: Label {
                        text: entry.modelData
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        verticalAlignment: Text.AlignVCenter
                        font.pixelSize: 13
                        color: Theme.colors.onSurface
                    }
                    onClicked: field.submit(modelData)
                }
            }
        }
    }
}
