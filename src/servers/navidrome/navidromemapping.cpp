/*
 * Converts JSON rows from the server's native and Subsonic answers into the shared song, album,
 * artist and playlist records. Each mapper wraps its row in a Reader and fills the record field by
 * field; the Reader decides whether a missing or odd value becomes a fallback, an empty optional
 * or an MSError. Songs of one page can also pass a common SharedTexts through their mappers, so
 * that repeated names are looked up there. Some fields are derived from earlier ones, such as
 * cover ids from ids, so the order of assignments matters.
 */
#include "navidromemapping.h"

#include "core/clock.h"
#include "data/albumrecords.h"
#include "data/pinyin.h"
#include "data/sharedtexts.h"
#include "data/songrecords.h"
#include "lyricstext/lrctext.h"
#include "servers/mserror.h"
#include "servers/serverdates.h"
#include "servers/subsonic/subsonicmapping.h"

#include <array>
#include <cmath>
#include <limits>
#include <span>

using namespace Qt::StringLiterals;

namespace {

// The value readings the mappers share. Each failure names the record and the
// key, so a bad page can be told apart in the log.
class Reader {
public:
    // Without a key list m_keys stays empty, and each reading searches the object itself.
    Reader(const JsonView &object, const char *record) : m_object(object), m_record(record) {}

    // For a record of many keys, most of them read: its keys are walked once
    // and the readings find them here, instead of each reading searching the
    // object's keys.
    template <std::size_t N>
    Reader(const JsonView &object, const char *record, const std::array<QLatin1StringView, N> &keys)
        : m_object(object), m_record(record), m_keys(keys)
    {
        // m_values has a fixed size, so a list longer than kMaxKeys must not compile: the span
        // below would run past the array.
        static_assert(N <= kMaxKeys);
        // Fills m_values in the order of `keys`: m_values[i] belongs to m_keys[i]. m_keys is only
        // a span, so the key array has to outlive the Reader, as the constexpr kSongKeys does.
        object.values(keys, std::span(m_values.data(), N), true);
    }

    JsonView value(QLatin1StringView key) const
    {
        for (std::size_t i = 0; i < m_keys.size(); ++i)
            if (m_keys[i] == key)
                return m_values[i];
        // A key that is not in the list is still found, only by a search of the object. Forgetting
        // to list a key therefore costs time but does not change the result.
        return m_object.value(key);
    }
    bool isAbsent(QLatin1StringView key) const { return value(key).isAbsent(); }

    // Absent gives none, while a value of another type throws. An empty string that is present
    // comes back as a set optional holding "".
    std::optional<QString> text(QLatin1StringView key) const
    {
        const JsonView v = value(key);
        if (v.isAbsent())
            return std::nullopt;
        if (!v.isString())
            fail(key, "a text");
        return v.toString();
    }
    QString textOrEmpty(QLatin1StringView key) const { return text(key).value_or(QString()); }
    QString requiredText(QLatin1StringView key) const
    {
        const JsonView v = value(key);
        if (!v.isString())
            fail(key, "a text");
        return v.toString();
    }

    bool requiredBool(QLatin1StringView key) const
    {
        const JsonView v = value(key);
        if (!v.isBool())
            fail(key, "a boolean");
        return v.toBool();
    }

    std::optional<qint64> integer(QLatin1StringView key) const
    {
        const JsonView v = value(key);
        if (v.isAbsent())
            return std::nullopt;
        // JSON has one number type: an integer is a number without a fraction.
        const double d = v.toDouble(std::nan(""));
        // The limit of 9.0e15 lies just under 2^53 (about 9.007e15), so each accepted integer is
        // held exactly by a double and fits a qint64. 3.0 passes as 3, 3.5 fails, and NaN fails
        // too because it is unequal to its own floor.
        if (!v.isNumber() || d != std::floor(d) || std::abs(d) > 9.0e15)
            fail(key, "an integer");
        return qint64(d);
    }
    std::optional<int> integer32(QLatin1StringView key) const
    {
        const std::optional<qint64> n = integer(key);
        // Checked before the narrowing cast, so 3000000000 throws instead of turning into some
        // other int.
        if (n && (*n < std::numeric_limits<int>::min() || *n > std::numeric_limits<int>::max()))
            fail(key, "an integer in range");
        return n ? std::optional<int>(int(*n)) : std::nullopt;
    }
    // The fallback stands in for an absent key only; a text or a fraction under the key still
    // throws.
    int integer32(QLatin1StringView key, int fallback) const
    {
        return integer32(key).value_or(fallback);
    }
    qint64 requiredInteger(QLatin1StringView key) const
    {
        // Absence is ruled out first because integer() answers it with none, and the dereference
        // below needs a value.
        if (isAbsent(key))
            fail(key, "an integer");
        return *integer(key);
    }
    int requiredInteger32(QLatin1StringView key) const
    {
        if (isAbsent(key))
            fail(key, "an integer");
        return *integer32(key);
    }

    // The value's text form read as a decimal number; none when it does not read.
    std::optional<double> numberOf(QLatin1StringView key) const
    {
        const JsonView v = value(key);
        double d = 0;
        bool ok = false;
        if (v.isNumber()) {
            d = v.toDouble();
            ok = true;
        } else if (v.isString()) {
            // Numbers sent as text are accepted: " 12.5 " reads as 12.5, while "abc" leaves ok
            // false.
            d = v.toString().trimmed().toDouble(&ok);
        }
        if (!ok || !std::isfinite(d))
            return std::nullopt;
        return d;
    }
    // Stricter than numberOf: an absent key fails here just as an unreadable one does. A caller
    // that allows absence has to test for it first or use the overload with a fallback.
    double number(QLatin1StringView key) const
    {
        const std::optional<double> d = numberOf(key);
        if (!d)
            fail(key, "a number");
        return *d;
    }
    double number(QLatin1StringView key, double fallback) const
    {
        return isAbsent(key) ? fallback : number(key);
    }
    // Durations arrive as real seconds; the records keep whole ones.
    int wholeSeconds(double seconds, QLatin1StringView key) const
    {
        // Truncated before the range test, so 245.9 becomes 245 and 2147483647.5 still fits. The
        // test has to precede the cast, since converting an out-of-range double to int is
        // undefined in C++.
        const double whole = std::trunc(seconds);
        if (whole < std::numeric_limits<int>::min() || whole > std::numeric_limits<int>::max())
            fail(key, "a duration in range");
        return int(whole);
    }
    // Lenient on purpose of numberOf: an absent or unreadable gain or peak becomes 0.0 and does
    // not cost the whole record.
    double replayGain(QLatin1StringView key) const { return numberOf(key).value_or(0.0); }

    // Unlike text(), this does not throw on a value of another type: whatever is not a readable
    // date text counts as no date.
    std::optional<QDateTime> date(QLatin1StringView key) const
    {
        const JsonView v = value(key);
        return v.isString() ? parseServerDate(v.toString()) : std::nullopt;
    }
    // Falls back to the app clock's present time for a missing or unreadable date, so mapping the
    // same row twice can give two different times.
    QDateTime dateOrNow(QLatin1StringView key) const
    {
        return date(key).value_or(appClock().now());
    }

    QStringList oneElementList(QLatin1StringView key) const
    {
        const std::optional<QString> v = text(key);
        return v ? QStringList{*v} : QStringList{};
    }

    // As requiredText, text and oneElementList, for the texts many rows repeat.
    QString requiredSharedText(QLatin1StringView key, SharedTexts &texts, int slot) const
    {
        return sharedString(value(key), key, texts, slot);
    }
    std::optional<QString> sharedText(QLatin1StringView key, SharedTexts &texts, int slot) const
    {
        const JsonView v = value(key);
        if (v.isAbsent())
            return std::nullopt;
        return sharedString(v, key, texts, slot);
    }
    QStringList sharedList(QLatin1StringView key, SharedTexts &texts, int slot) const
    {
        const JsonView v = value(key);
        if (v.isAbsent())
            return {};
        if (!v.isString())
            fail(key, "a text");
        // Sharing works on the UTF-8 bytes of the parsed page. A view that has none to offer gets
        // an ordinary list of its own, with the same content.
        const std::optional<std::string_view> utf8 = v.parsedUtf8();
        return utf8 ? texts.list(*utf8, slot) : QStringList{v.toString()};
    }

    // "starred" decides; "starredAt" only says since when. The server leaves
    // "starred" out when false, and keeps "starredAt" after an unstar.
    std::optional<QDateTime> starred() const
    {
        if (isAbsent("starred"_L1) || !requiredBool("starred"_L1))
            return std::nullopt;
        // The presence of a date is what marks the record as starred, so a starred row without a
        // readable "starredAt" needs some date; none would read as not starred.
        return date("starredAt"_L1).value_or(appClock().now());
    }

private:
    // The text of `v`, which must be one, shared through `texts`.
    QString sharedString(const JsonView &v, QLatin1StringView key, SharedTexts &texts,
                         int slot) const
    {
        if (!v.isString())
            fail(key, "a text");
        const std::optional<std::string_view> utf8 = v.parsedUtf8();
        return utf8 ? texts.text(*utf8, slot) : v.toString();
    }

    // Builds a detail such as "size" of a song is not an integer, and puts it both in the error
    // info and behind the general message. As it does not return, callers may use the checked
    // value right after it.
    [[noreturn]] void fail(QLatin1StringView key, const char *what) const
    {
        const QString detail =
            QStringLiteral("\"%1\" of %2 is not %3")
                .arg(QString(key), QString::fromLatin1(m_record), QString::fromLatin1(what));
        throw MSError(MSErrorInfo(MSExceptionType::responseParseError, std::nullopt, detail),
                      msExceptionText(MSExceptionType::responseParseError) + u": "_s + detail);
    }

    // Room for the longest key list. kSongKeys has 29 entries, so three more fit before the
    // static_assert above stops the build.
    static constexpr std::size_t kMaxKeys = 32;
    JsonView m_object;
    const char *m_record;
    // Refers to the caller's array and does not own it.
    std::span<const QLatin1StringView> m_keys;
    std::array<JsonView, kMaxKeys> m_values;
};

// Every key songFromNavidromeJson reads.
constexpr std::array<QLatin1StringView, 29> kSongKeys{
    "id"_L1,           "title"_L1,       "album"_L1,         "albumId"_L1,     "artist"_L1,
    "artistId"_L1,     "albumArtist"_L1, "albumArtistId"_L1, "hasCoverArt"_L1, "discNumber"_L1,
    "discSubtitle"_L1, "trackNumber"_L1, "year"_L1,          "size"_L1,        "suffix"_L1,
    "duration"_L1,     "bitRate"_L1,     "path"_L1,          "playCount"_L1,   "playDate"_L1,
    "starred"_L1,      "starredAt"_L1,   "lyrics"_L1,        "createdAt"_L1,   "rating"_L1,
    "rgAlbumPeak"_L1,  "rgTrackPeak"_L1, "rgAlbumGain"_L1,   "rgTrackGain"_L1};

// Where the texts a song shares with its neighbours stand.
enum SongSlot {
    // Each field has a slot of its own, passed along with every text looked up in SharedTexts.
    // Song mappers that share one SharedTexts need to agree on these numbers.
    albumSlot,
    albumIdSlot,
    artistSlot,
    artistIdSlot,
    albumArtistSlot,
    albumArtistIdSlot,
    suffixSlot,
};

} // namespace

// For a single song: the SharedTexts lives for this call only, so nothing is shared with other
// rows.
Song songFromNavidromeJson(const JsonView &object)
{
    SharedTexts shared;
    return songFromNavidromeJson(object, shared);
}

// Title, album, album id, "hasCoverArt", size, duration and bit rate must be present, or the row
// throws. A missing id is let through as an empty text, which is why hasNavidromeId exists to sort
// out such rows beforehand.
Song songFromNavidromeJson(const JsonView &object, SharedTexts &shared)
{
    const Reader r(object, "a song", kSongKeys);
    Song song;
    song.id = r.textOrEmpty("id"_L1);
    song.title = r.requiredText("title"_L1);
    song.album = r.requiredSharedText("album"_L1, shared, albumSlot);
    song.albumId = r.requiredSharedText("albumId"_L1, shared, albumIdSlot);
    song.artists = r.sharedList("artist"_L1, shared, artistSlot);
    song.artistIds = r.sharedList("artistId"_L1, shared, artistIdSlot);
    song.albumArtists = r.sharedList("albumArtist"_L1, shared, albumArtistSlot);
    song.albumArtistIds = r.sharedList("albumArtistId"_L1, shared, albumArtistIdSlot);
    // Needs song.id to be set already: id "abc" gives cover "mf-abc". A song without a cover keeps
    // coverArtId unset, and the playlist mapper relies on that.
    if (r.requiredBool("hasCoverArt"_L1))
        song.coverArtId = u"mf-"_s + song.id;
    song.discNumber = r.integer32("discNumber"_L1);
    song.discSubtitle = r.text("discSubtitle"_L1);
    song.track = r.integer32("trackNumber"_L1);
    song.year = r.integer32("year"_L1, 1970);
    song.size = r.requiredInteger("size"_L1);
    // Optional, unlike album and albumId above, but shared in the same way.
    song.suffix = r.sharedText("suffix"_L1, shared, suffixSlot);
    song.duration = r.wholeSeconds(r.number("duration"_L1), "duration"_L1);
    song.bitRate = r.requiredInteger32("bitRate"_L1);
    song.path = r.text("path"_L1);
    song.playCount = r.integer32("playCount"_L1, 0);
    song.lastPlayTime = r.date("playDate"_L1);
    song.starred = r.starred();
    const std::optional<QString> lyric = structuredLyricsToLrc(r.text("lyrics"_L1));
    // Lyrics that come out blank are dropped, so that song.lyric is set only when there is
    // something to show.
    if (lyric && !lyric->trimmed().isEmpty())
        song.lyric = lyric;
    song.createTime = r.date("createdAt"_L1);
    song.rating = r.integer32("rating"_L1, 0);
    song.albumPeak = r.replayGain("rgAlbumPeak"_L1);
    song.trackPeak = r.replayGain("rgTrackPeak"_L1);
    song.albumGain = r.replayGain("rgAlbumGain"_L1);
    song.trackGain = r.replayGain("rgTrackGain"_L1);
    song.type = u"navidrome"_s;
    // Stands after the title, artists and album are filled in, since it works from the finished
    // song. It gets the same slots those texts were read with.
    computeSongAlphaKeys(song, shared, artistSlot, albumSlot);
    return song;
}

Song songFromNavidromePlaylistEntry(const JsonView &object)
{
    SharedTexts shared;
    return songFromNavidromePlaylistEntry(object, shared);
}

// Maps the entry as a plain song first and then corrects the id. An entry with "id" 3 and
// "mediaFileId" abc starts out with cover mf-3 and ends with id abc and cover mf-abc.
Song songFromNavidromePlaylistEntry(const JsonView &object, SharedTexts &shared)
{
    Song song = songFromNavidromeJson(object, shared);
    // The entry's own "id" is its place in the playlist; the song, and with it
    // its cover, is the media file.
    song.id = Reader(object, "a playlist entry").textOrEmpty("mediaFileId"_L1);
    // Rebuilt only when the first mapping set a cover, so an entry with "hasCoverArt" false stays
    // without one.
    if (song.coverArtId)
        song.coverArtId = u"mf-"_s + song.id;
    return song;
}

// Far more forgiving than the native mapper: a missing title, size or duration becomes an empty
// text or 0. A value of the wrong type still throws where text or an integer is read.
Song songFromSubsonicJson(const JsonView &object)
{
    const Reader r(object, "a Subsonic song");
    Song song;
    song.id = r.textOrEmpty("id"_L1);
    song.title = r.textOrEmpty("title"_L1);
    song.album = r.textOrEmpty("album"_L1);
    song.albumId = r.textOrEmpty("albumId"_L1);
    song.artists = r.oneElementList("artist"_L1);
    song.artistIds = r.oneElementList("artistId"_L1);
    song.discNumber = r.integer32("discNumber"_L1);
    // A missing track number reads as 1 here, whereas the native mapper leaves the track unset.
    song.track = r.integer32("track"_L1, 1);
    song.year = r.integer32("year"_L1, 1970);
    // The Subsonic API names the cover reference "coverArt"; "coverArtId" is
    // read first for servers that spell it after the field.
    song.coverArtId = r.text("coverArtId"_L1);
    if (!song.coverArtId)
        song.coverArtId = r.text("coverArt"_L1);
    song.size = r.integer("size"_L1).value_or(0);
    song.contentType = r.text("contentType"_L1);
    song.suffix = r.text("suffix"_L1);
    // In this format "starred" is itself the date, so there is no flag to consult as
    // Reader::starred() does.
    song.starred = r.date("starred"_L1);
    song.duration = r.integer32("duration"_L1, 0);
    song.bitRate = r.integer32("bitRate"_L1, 0);
    song.path = r.text("path"_L1);
    song.playCount = r.integer32("playCount"_L1, 0);
    song.lastPlayTime = r.date("played"_L1);
    song.createTime = r.dateOrNow("created"_L1);
    song.type = r.textOrEmpty("type"_L1);
    // Likewise the user's own rating is "userRating" in the Subsonic API.
    song.rating = r.integer32("rating"_L1).value_or(r.integer32("userRating"_L1, 0));
    computeSongAlphaKeys(song);
    return song;
}

Album albumFromNavidromeJson(const JsonView &object)
{
    const Reader r(object, "an album");
    Album album;
    album.id = r.requiredText("id"_L1);
    // An album's cover goes by the bare album id, without the "mf-" that songs put in front.
    album.coverArtId = album.id;
    album.title = r.requiredText("name"_L1);
    album.albumArtists = r.oneElementList("albumArtist"_L1);
    album.albumArtistIds = r.oneElementList("albumArtistId"_L1);
    // Newer servers name an album's artists as its album artists only.
    album.artists = r.isAbsent("artist"_L1) ? album.albumArtists : r.oneElementList("artist"_L1);
    album.artistIds =
        r.isAbsent("artistId"_L1) ? album.albumArtistIds : r.oneElementList("artistId"_L1);
    album.year = r.integer32("maxYear"_L1, 1970);
    album.songCount = r.requiredInteger32("songCount"_L1);
    album.duration = r.wholeSeconds(r.number("duration"_L1, 0), "duration"_L1);
    album.createdTime = r.dateOrNow("createdAt"_L1);
    album.starred = r.starred();
    // Read as a general number, so 3.5 or a number sent as text does not throw, as it would for a
    // song's rating.
    album.rating = r.number("rating"_L1, 0);
    computeAlbumAlphaKeys(album);
    return album;
}

Artist artistFromNavidromeJson(const JsonView &object)
{
    const Reader r(object, "an artist");
    Artist artist;
    artist.id = r.textOrEmpty("id"_L1);
    artist.name = r.requiredText("name"_L1);
    artist.indexType = nameIndexLetter(artist.name);
    artist.biography = r.text("biography"_L1);
    // The counts and the size are left out when zero.
    artist.albumCount = r.integer32("albumCount"_L1, 0);
    artist.songCount = r.integer32("songCount"_L1);
    artist.playCount = r.integer32("playCount"_L1);
    artist.rating = r.integer32("rating"_L1);
    // The guard is needed because number() without a fallback throws on an absent key.
    if (!r.isAbsent("size"_L1))
        artist.size = r.number("size"_L1);
    artist.playDate = r.date("playDate"_L1);
    artist.starred = r.starred();
    return artist;
}

Playlist playlistFromNavidromeJson(const JsonView &object)
{
    const Reader r(object, "a playlist");
    Playlist playlist;
    playlist.id = r.textOrEmpty("id"_L1);
    playlist.name = r.requiredText("name"_L1);
    playlist.songCount = r.requiredInteger32("songCount"_L1);
    // Required here, while an album without a duration reads as 0.
    playlist.duration = r.wholeSeconds(r.number("duration"_L1), "duration"_L1);
    playlist.owner = r.requiredText("ownerName"_L1);
    playlist.isPublic = r.requiredBool("public"_L1);
    playlist.createTime = r.dateOrNow("createdAt"_L1);
    playlist.updateTime = r.dateOrNow("updatedAt"_L1);
    return playlist;
}

// Meant to run before a mapper, since textOrEmpty would turn a row without an id into a record
// with an empty one. The key can be changed for rows that keep their id elsewhere, such as
// "mediaFileId".
bool hasNavidromeId(const JsonView &object, QLatin1StringView key)
{
    const JsonView id = object.value(key);
    // A value of another type is left to the mapping, which fails on it.
    return !id.isAbsent() && !id.equals(""_L1);
}

Artist similarArtistFromSubsonicJson(const JsonView &object)
{
    const Reader r(object, "a similar artist");
    Artist artist;
    artist.id = r.textOrEmpty("id"_L1);
    artist.name = r.requiredText("name"_L1);
    // The artist entries of "artistInfo" carry no album count.
    artist.albumCount = r.integer32("albumCount"_L1, 0);
    artist.artistImageUrl = r.text("artistImageUrl"_L1);
    // Set to "#" without looking at the name, unlike artistFromNavidromeJson, which derives the
    // letter from it.
    artist.indexType = u"#"_s;
    return artist;
}
