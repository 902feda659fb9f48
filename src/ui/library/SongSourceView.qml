import QtQuick
import QtQuick.Controls
import Velloria

// A song source's visible songs under its pinned header, one SongTile per
// row, built only as rows scroll into view. The owner sets the source's type
// and id on `source` and calls load(); `bar` is the batch-action bar that the
// player-bar area shows while the list is in multi-select mode.
ListView {
    id: view
    objectName: "songSourceView"

    property alias source: songModel
    property Component bar: null
    property bool showLocate: false
    // The song menu of a row offers "Remove"; choosing it asks the owner to
    // take the song out of its list.
    property bool showRemove: false
    signal removeRequested(string songId)
    // The owner scrolls to the playing row itself, on locateRequested.
    property bool customLocate: false
    // The number the header shows: the visible rows unless the owner says
    // otherwise.
    property int headerCount: songModel.count

    signal rowSelectionChanged(int index)
    signal locateRequested()
    signal menuRequested(int index, string songId)

    model: SongSourceModel {
        id: songModel
        playing: PlayerStateNotifier.playing
        onRowSelectionChanged: index => view.rowSelectionChanged(index)
    }

    clip: true
    reuseItems: true
    // While the list rests, the rows up to two windows ahead and behind are
    // made between frames, so the first frames of a fast scroll find their
    // rows made. Once it has moved a screen the buffer is the usual one
    // again, and rows left behind go to be reused ahead. Not sooner: a
    // header above may collapse in the first frames, and the layout that
    // follows destroys the rows given back in that frame.
    cacheBuffer: rest.resting ? Math.max(320, Window.height * 2) : 320
    onContentYChanged: {
        if (rest.resting && Math.abs(contentY - rest.fromY) > height)
            rest.resting = false
        restTimer.restart()
    }
    QtObject {
        id: rest
        property bool resting: true
        property real fromY: 0
    }
    Timer {
        id: restTimer
        interval: 300
        onTriggered: {
            rest.fromY = view.contentY
            rest.resting = true
        }
    }
    boundsBehavior: Flickable.StopAtBounds
    headerPositioning: ListView.OverlayHeader
    ScrollBar.vertical: ScrollBar {}
    Accessible.role: Accessible.List
    Accessible.name: AppTexts.pick("歌曲列表", "Song list")

    header: SongSourceHeader {
        z: 2
        width: view.width
        count: view.headerCount
        isShuffle: songModel.shuffle
        multiSelect: songModel.multiSelect
        allRowsSelected: songModel.allSelected
        showLocate: view.showLocate
        onPlayAll: songModel.playAll()
        onPlayModeToggled: shuffle => songModel.shuffle = shuffle
        onLocate: view.customLocate ? view.locateRequested() : view.locateCurrent()
        onToggleMultiSelect: songModel.toggleMultiSelect(view.bar)
        onSelectAll: songModel.toggleSelectAll()
    }

    delegate: SongTile {
        width: view.width
        multiSelect: songModel.multiSelect
        powerSaveMode: songModel.powerSaveMode
        onTapped: index => {
            view.forceActiveFocus()
            songModel.tap(index)
        }
        onMenuRequested: index => {
            view.forceActiveFocus()
            view.menuRequested(index, songId)
            // By id: the list may change while the menu is open.
            const id = songId
            SongMenus.openSongActionMenu(id, view.showRemove).then(result => {
                if (result === "removeFromSongList")
                    view.removeRequested(id)
            })
        }
    }

    // Scrolls to the playing row of this list, when it shows one.
    function locateCurrent() {
        const row = songModel.currentRow()
        if (row >= 0)
            positionViewAtIndex(row, ListView.Center)
    }
}
