import QtQuick
import QtQuick.Controls
import Velloria

// A home section of cards: a bold title over one horizontal row of covers
// with their titles. Without items it shows "No Data" when asked to, and a
// busy mark instead while its first load has not ended.
Column {
    id: section

    property string title
    // {coverKey, title, subtitle}
    property var items: []
    property bool showEmptyText: false
    property bool loading: false
    signal tapped(int index)

    spacing: 8
    bottomPadding: 16

    Text {
        x: 16
        text: section.title
        textFormat: Text.PlainText
        font.pixelSize: 18
        font.weight: Font.Bold
        color: Theme.colors.onSurface
    }

    Item {
        width: parent.width
        height: visible ? 164 : 0
        visible: section.items.length === 0 && section.showEmptyText

        BusyIndicator {
            objectName: "sectionLoading"
            anchors.centerIn: parent
            visible: section.loading
            running: visible
        }

        Text {
            objectName: "noData"
            anchors.centerIn: parent
            visible: !section.loading
            text: AppTexts.pick("暂无数据", "No Data")
            color: Theme.colors.onSurfaceVariant
            font.pixelSize: 14
        }
    }

    ListView {
        objectName: "cardRow"
        visible: section.items.length > 0
        width: parent.width
        height: visible ? 164 : 0
        orientation: ListView.Horizontal
        leftMargin: 16
        rightMargin: 16
        spacing: 16
        clip: true
        reuseItems: true
        boundsBehavior: Flickable.StopAtBounds
        model: section.items

        delegate: CoverCard {
            required property var modelData
            required property int index
            width: 120
            radius: 5
            coverKey: modelData.coverKey
            title: modelData.title
            subtitle: modelData.subtitle
            Accessible.role: Accessible.Button
            Accessible.name: modelData.title

            TapHandler { onTapped: section.tapped(index) }
        }
    }
}
