import QtQuick
import Velloria

// The frame of every settings page: a page frame whose content is the
// settings list of the given sections, 20 px from the top and clear of the
// player bar at the end. In landscape the list keeps clear of the window's
// side insets (none on a desktop window).
PageScaffold {
    id: scaffold
    objectName: "settingsPageScaffold"

    default property alias sections: column.data

    Flickable {
        id: list
        objectName: "settingsList"
        anchors.fill: parent
        contentWidth: width
        contentHeight: column.implicitHeight + topMargin + bottomMargin
        topMargin: 20
        bottomMargin: Metrics.pageBottomPadding
        leftMargin: 0
        rightMargin: 0
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        Column {
            id: column
            width: list.width
            spacing: 20
        }
    }
}
