import QtQuick
import QtQuick.Controls
import Velloria

// Today's suggestions: the title with "more", then a grid of three rows of
// song cells (cover, title, "artists - album" and a play mark).
Column {
    id: section

    property int columns: 1
    // {coverKey, title, subtitle}
    property var items: []
    signal tapped(int index)
    signal more()

    spacing: 8
    bottomPadding: 16

    Item {
        width: parent.width
        height: 32

        Text {
            x: 16
            anchors.verticalCenter: parent.verticalCenter
            text: AppTexts.pick("每日推荐", "Suggestions")
            font.pixelSize: 18
            font.weight: Font.Bold
            color: Theme.colors.onSurface
        }

        Button {
            objectName: "suggestionsMore"
            anchors.right: parent.right
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            flat: true
            text: AppTexts.pick("查看更多", "more")
            Accessible.name: text
            palette.buttonText: Theme.colors.primary
            onClicked: section.more()
        }
    }

    Grid {
        objectName: "suggestionGrid"
        x: 16
        width: parent.width - 32
        columns: section.columns
        columnSpacing: 8
        rowSpacing: 8

        Repeater {
            model: section.items

            Rectangle {
                required property var modelData
                required property int index
                width: (section.width - 32 - (section.columns - 1) * 8) / section.columns
                height: 62
                radius: 8
                color: cellHover.hovered ? Theme.colors.surfaceVariant : "transparent"
                Accessible.role: Accessible.Button
                Accessible.name: modelData.title

                HoverHandler { id: cellHover }
                TapHandler { onTapped: section.tapped(index) }

                CoverImageView {
                    id: cover
                    x: 6
                    anchors.verticalCenter: parent.verticalCenter
                    size: 50
                    radius: 5
                    coverKey: modelData.coverKey
                    placeholder: Component {
                        Rectangle {
                            color: "#E0E0E0"
                            radius: 5

                            Text {
                                anchors.centerIn: parent
                                // The music-note glyph of the placeholder.
                                text: "\u266B"
                                font.pixelSize: 30
                                color: Qt.rgba(Theme.colors.primary.r, Theme.colors.primary.g,
                                               Theme.colors.primary.b, 0.65)
                            }
                        }
                    }
                }

                Column {
                    anchors.left: cover.right
                    anchors.leftMargin: 10
                    anchors.right: mark.left
                    anchors.rightMargin: 8
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 4

                    Text {
                        width: parent.width
                        text: modelData.title
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        font.pixelSize: 14
                        font.weight: Font.DemiBold
                        color: Theme.colors.onSurface
                    }
                    Text {
                        width: parent.width
                        text: modelData.subtitle
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        font.pixelSize: 12
                        color: Theme.colors.onSurfaceVariant
                    }
                }

                Text {
                    id: mark
                    anchors.right: parent.right
                    anchors.rightMargin: 8
                    anchors.verticalCenter: parent.verticalCenter
                    text: "\u25B6"
                    font.pixelSize: 14
                    color: Theme.colors.primary
                }
            }
        }
    }
}
