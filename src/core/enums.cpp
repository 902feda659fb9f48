/*
 * Converts song-source kinds to and from their stored texts by scanning one shared table in both
 * directions.
 */
#include "enums.h"

#include <array>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

// The one table of the song-source kinds and their stored texts.
const std::array<std::pair<SongSourceType, QString>, 11> &songSourceTypeTexts()
{
    // A new kind needs a row and a larger count. A count above the number of rows would leave an
    // entry pairing allMusic with an empty text, which an empty lookup would then match.
    static const std::array<std::pair<SongSourceType, QString>, 11> texts = {{
        {SongSourceType::allMusic, u"all_music"_s},
        {SongSourceType::localMusic, u"local_music"_s},
        {SongSourceType::starredMusic, u"starred_music"_s},
        {SongSourceType::suggest, u"suggest"_s},
        {SongSourceType::album, u"album"_s},
        {SongSourceType::songList, u"song_list"_s},
        {SongSourceType::folder, u"folder"_s},
        {SongSourceType::artistSong, u"artist_song"_s},
        {SongSourceType::oftenPlayed, u"oftenPlayed"_s},
        {SongSourceType::recentlyPlayed, u"recentlyPlayed"_s},
        {SongSourceType::search, u"search"_s},
    }};
    return texts;
}

} // namespace

QString songSourceTypeText(SongSourceType type)
{
    for (const auto &[kind, text] : songSourceTypeTexts())
        if (kind == type)
            return text;
    return QString();
}

std::optional<SongSourceType> songSourceTypeFromText(QStringView text)
{
    // The comparison is case-sensitive: "oftenPlayed" is found, "oftenplayed" gives none.
    for (const auto &[kind, stored] : songSourceTypeTexts())
        if (stored == text)
            return kind;
    return std::nullopt;
}
