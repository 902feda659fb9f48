import QtQuick
import QtQuick.Controls
import Velloria

// Songs to play next: the server's similar songs and the artist's popular
// songs. A tap plays the song; the add button queues it after the playing one.
Flickable {
    id: list
    objectName: "suggestionList"
    property NowPlayingSuggestions suggestions: null

    contentWidth: width
    contentHeight: sections.implicitHeight
    clip: true
    ScrollBar.vertical: ScrollBar {}

    Column {
        id: sections
        width: list.width
        spacing: 24

        SuggestionSection {
            objectName: "similarSection"
            visible: list.suggestions && list.suggestions.showSimilar
            title: AppTexts.pick("相似歌曲", "Similar Songs")
            songs: list.suggestions ? list.suggestions.similarSongs : null
            loading: !!list.suggestions && list.suggestions.similarSongs.count === 0
                     && list.suggestions.loading
            onPlayRequested: songId => list.suggestions.playSuggestedSong(songId)
            onAddRequested: songId => list.suggestions.insertSongAfterCurrent(songId)
        }
        SuggestionSection {
            objectName: "hotSection"
            title: AppTexts.pick("热门歌曲", "Hot Songs")
            songs: list.suggestions ? list.suggestions.hotSongs : null
            loading: !!list.suggestions && list.suggestions.hotSongs.count === 0
                     && list.suggestions.loading
            onPlayRequested: songId => list.suggestions.playSuggestedSong(songId)
            onAddRequested: songId => list.suggestions.insertSongAfterCurrent(songId)
        }
    }
}
