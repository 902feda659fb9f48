import QtQuick
import Velloria

// The rating or decade sheet of the song list's filter menu: one row per
// choice, the active one ticked; a choice closes the sheet.
ActionSheet {
    id: sheet
    objectName: "songListFilterSheet"

    // Each {title, value, ticked}.
    property var rows: []

    signal chosen(int value)

    onSelected: index => {
        const value = sheet.rows[index].value
        // The value is also the overlay's result, for callers that wait on it.
        ModalOverlayNotifier.close(value)
        sheet.chosen(value)
    }

    Component {
        id: rowItem
        ActionSheetItem {}
    }

    Component.onCompleted: {
        const made = [];
        for (const row of rows)
            made.push(rowItem.createObject(sheet, {
                title: row.title,
                trailing: row.ticked ? "\u2713" : undefined,
                value: row.value
            }));
        items = made;
    }
}
