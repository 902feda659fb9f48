import QtQuick
import Velloria

// The address choice of a login: one row per candidate, in order, each the
// address as it would be used; a padlock tells https from http. Choosing one
// closes the overlay with that address.
ActionSheet {
    id: sheet
    objectName: "loginUrlChoiceSheet"

    // Each {url, secure}.
    property var choices: []

    title: AppTexts.pick("请选择登录地址", "Select Login URL")
    keepNaturalHeight: true
    onSelected: index => ModalOverlayNotifier.close(sheet.choices[index].url)

    Component {
        id: rowItem
        ActionSheetItem {}
    }

    Component {
        id: openLock
        LockIcon { locked: false; color: Theme.colors.onSurface }
    }

    Component {
        id: closedLock
        LockIcon { locked: true; color: Theme.colors.onSurface }
    }

    Component.onCompleted: {
        const rows = [];
        for (const choice of choices)
            rows.push(rowItem.createObject(sheet, {
                title: choice.url,
                leading: choice.secure ? closedLock : openLock,
                value: choice.url
            }));
        items = rows;
    }
}
