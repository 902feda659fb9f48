import QtQuick
import QtQuick.Controls
import Velloria

// A page whose view is not built yet: it names its page, its route and the
// arguments the route gave it, in the page frame with its toolbar.
RoutePage {
    id: page
    objectName: "placeholderPage"
    Accessible.role: Accessible.Pane
    Accessible.name: page.pageType

    PageScaffold {
        anchors.fill: parent
        title: page.pageType

        Column {
            anchors.centerIn: parent
            width: Math.min(parent.width - 48, 640)
            spacing: 8

            Label {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: page.pageType
                textFormat: Text.PlainText
                color: Theme.colors.onBackground
                font.pixelSize: 24
            }

            Label {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: page.routePath.startsWith("/") ? page.routePath : "/" + page.routePath
                textFormat: Text.PlainText
                color: Theme.colors.primary
                font.pixelSize: 14
            }

            // The pages below this one that are built already stay reachable.
            Repeater {
                model: AppRouter.builtPagesBelow(page.routePath)

                Button {
                    required property var modelData
                    objectName: "placeholderLink" + modelData.pageType
                    anchors.horizontalCenter: parent.horizontalCenter
                    flat: true
                    text: modelData.pageType
                    Accessible.name: text
                    palette.buttonText: Theme.colors.primary
                    onClicked: AppRouter.push(modelData.location)
                }
            }

            // Until the song details page is built, the lyric page its
            // "Lyrics" row opens stays reachable from it.
            Button {
                objectName: "placeholderLinkLyricsInfoPage"
                visible: page.pageType === "SongInfoPage" && page.routeArgs.id !== undefined
                anchors.horizontalCenter: parent.horizontalCenter
                flat: true
                text: "LyricsInfoPage"
                Accessible.name: text
                palette.buttonText: Theme.colors.primary
                onClicked: AppRouter.push(AppRouter.locationOf("/lyrics_info",
                                                               { id: String(page.routeArgs.id) }))
            }

            Repeater {
                model: Object.keys(page.routeArgs).sort()

                Label {
                    required property string modelData
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    elide: Text.ElideRight
                    text: modelData + ": " + page.routeArgs[modelData]
                    textFormat: Text.PlainText
                    color: Theme.colors.onSurfaceVariant
                    font.pixelSize: 13
                }
            }
        }
    }
}
