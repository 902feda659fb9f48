import QtQuick
import Velloria

// The lyrics info page's menu: one row per action of the page's model, in
// the model's order; a choice goes straight to the model, which closes the
// overlay itself.
ActionSheet {
    id: sheet
    objectName: "lyricsInfoMenuSheet"

    property LyricsInfoPageModel infoModel

    title: AppTexts.pick("歌词", "Lyrics")
    keepNaturalHeight: true
    onSelected: index => {
        if (sheet.infoModel)
            sheet.infoModel.chooseMenuAction(sheet.items[index].value)
    }

    Component {
        id: rowItem
        ActionSheetItem {}
    }

    Component.onCompleted: {
        const rows = [];
        for (const entry of (infoModel ? infoModel.menuItems : []))
            rows.push(rowItem.createObject(sheet, { title: entry.title, value: entry.value }));
        items = rows;
    }
}
