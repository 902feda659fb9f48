import QtQuick
import Velloria

// A list of songs as its route names it ("type" and "id"), under the page's
// title; the batch actions and the page's own toolbar come with the full
// song list page.
RoutePage {
    id: page
    objectName: "songListPage"
    Accessible.role: Accessible.Pane
    Accessible.name: title

    readonly property string title: routeArgs.pageTitle !== undefined ? String(routeArgs.pageTitle)
                                                                       : AppTexts.pick("歌曲", "Songs")

    PageScaffold {
        anchors.fill: parent
        title: page.title

        SongSourceView {
            id: list
            anchors.fill: parent
            anchors.margins: 12
            anchors.bottomMargin: 0
            showLocate: true
            // The last rows scroll clear of the player bar.
            footer: ListEndFooter {
                width: list.width
                aboveBar: true
            }
        }
    }

    Component.onCompleted: {
        list.source.type = routeArgs.type !== undefined ? String(routeArgs.type) : "all_music"
        if (routeArgs.id !== undefined && String(routeArgs.id) !== "")
            list.source.sourceId = String(routeArgs.id)
        list.source.load()
    }
}
