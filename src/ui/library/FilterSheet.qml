import QtQuick
import Velloria

// A filter menu's sheet (rating, decade, album type): one row per choice,
// the active one ticked, those the server cannot tell greyed; a choice
// closes the sheet.
ActionSheet {
    id: sheet
    objectName: "songListFilterSheet"

    // Each {title, value, ticked} and optionally enabled.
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
                enabled: row.enabled !== false,
                value: row.value
            }));
        items = made;
    }
}
