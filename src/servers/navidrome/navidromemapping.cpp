#include "navidromemapping.h"

#include "core/clock.h"
#include "data/albumrecords.h"
#include "data/pinyin.h"
#include "data/songrecords.h"
#include "lyrics/lrctext.h"
#include "servers/mserror.h"
#include "servers/serverdates.h"
#include "servers/subsonic/subsonicmapping.h"

#include <QJsonValue>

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
    Reader(const QJsonObject &object, const char *record) : m_object(object), m_record(record) {}

    // For a record of many keys, most of them read: its keys are walked once
    // and the readings find them here, instead of each reading searching the
    // object's keys.
    template <std::size_t N>
    Reader(const QJsonObject &object, const char *record, const std::array<QStringView, N> &keys)
        : m_object(object), m_record(record), m_keys(keys)
    {
        static_assert(N <= kMaxKeys);
        // Absent keys stay undefined, as a search reports them.
        for (std::size_t i = 0; i < N; ++i)
            m_values[i] = QJsonValue(QJsonValue::Undefined);
        // A parsed object holds each key once.
        for (auto it = object.constBegin(), end = object.constEnd(); it != end; ++it) {
            const QString key = it.key();
            for (std::size_t i = 0; i < N; ++i) {
                if (keys[i] == key) {
                    m_values[i] = it.value();
                    break;
                }
            }
        }
    }

    QJsonValue value(const QString &key) const
    {
        for (std::size_t i = 0; i < m_keys.size(); ++i)
            if (m_keys[i] == key)
                return m_values[i];
        return m_object.value(key);
    }
    static bool isAbsent(const QJsonValue &v) { return v.isUndefined() || v.isNull(); }
    bool isAbsent(const QString &key) const { return isAbsent(value(key)); }

    std::optional<QString> text(const QString &key) const
    {
        const QJsonValue v = value(key);
        if (isAbsent(v))
            return std::nullopt;
        if (!v.isString())
            fail(key, "a text");
        return v.toString();
    }
    QString textOrEmpty(const QString &key) const { return text(key).value_or(QString()); }
    QString requiredText(const QString &key) const
    {
        const QJsonValue v = value(key);
        if (!v.isString())
            fail(key, "a text");
        return v.toString();
    }

    bool requiredBool(const QString &key) const
    {
        const QJsonValue v = value(key);
        if (!v.isBool())
            fail(key, "a boolean");
        return v.toBool();
    }

    std::optional<qint64> integer(const QString &key) const
    {
        const QJsonValue v = value(key);
        if (isAbsent(v))
            return std::nullopt;
        // JSON has one number type: an integer is a number without a fraction.
        const double d = v.toDouble(std::nan(""));
        if (!v.isDouble() || d != std::floor(d) || std::abs(d) > 9.0e15)
            fail(key, "an integer");
        return qint64(d);
    }
    std::optional<int> integer32(const QString &key) const
    {
        const std::optional<qint64> n = integer(key);
        if (n && (*n < std::numeric_limits<int>::min() || *n > std::numeric_limits<int>::max()))
            fail(key, "an integer in range");
        return n ? std::optional<int>(int(*n)) : std::nullopt;
    }
    int integer32(const QString &key, int fallback) const
    {
        return integer32(key).value_or(fallback);
    }
    qint64 requiredInteger(const QString &key) const
    {
        if (isAbsent(key))
            fail(key, "an integer");
        return *integer(key);
    }
    int requiredInteger32(const QString &key) const
    {
        if (isAbsent(key))
            fail(key, "an integer");
        return *integer32(key);
    }

    // The value's text form read as a decimal number; none when it does not read.
    std::optional<double> numberOf(const QString &key) const
    {
        const QJsonValue v = value(key);
        double d = 0;
        bool ok = false;
        if (v.isDouble()) {
            d = v.toDouble();
            ok = true;
        } else if (v.isString()) {
            d = v.toString().trimmed().toDouble(&ok);
        }
        if (!ok || !std::isfinite(d))
            return std::nullopt;
        return d;
    }
    double number(const QString &key) const
    {
        const std::optional<double> d = numberOf(key);
        if (!d)
            fail(key, "a number");
        return *d;
    }
    double number(const QString &key, double fallback) const
    {
        return isAbsent(key) ? fallback : number(key);
    }
    // Durations arrive as real seconds; the records keep whole ones.
    int wholeSeconds(double seconds, const QString &key) const
    {
        const double whole = std::trunc(seconds);
        if (whole < std::numeric_limits<int>::min() || whole > std::numeric_limits<int>::max())
            fail(key, "a duration in range");
        return int(whole);
    }
    double replayGain(const QString &key) const { return numberOf(key).value_or(0.0); }

    std::optional<QDateTime> date(const QString &key) const
    {
        const QJsonValue v = value(key);
        return v.isString() ? parseServerDate(v.toString()) : std::nullopt;
    }
    QDateTime dateOrNow(const QString &key) const { return date(key).value_or(appClock().now()); }

    QStringList oneElementList(const QString &key) const
    {
        const std::optional<QString> v = text(key);
        return v ? QStringList{*v} : QStringList{};
    }

    // "starred" decides; "starredAt" only says since when. The server leaves
    // "starred" out when false, and keeps "starredAt" after an unstar.
    std::optional<QDateTime> starred() const
    {
        if (isAbsent(u"starred"_s) || !requiredBool(u"starred"_s))
            return std::nullopt;
        return date(u"starredAt"_s).value_or(appClock().now());
    }

private:
    [[noreturn]] void fail(const QString &key, const char *what) const
    {
        const QString detail =
            QStringLiteral("\"%1\" of %2 is not %3")
                .arg(key, QString::fromLatin1(m_record), QString::fromLatin1(what));
        throw MSError(MSErrorInfo(MSExceptionType::responseParseError, std::nullopt, detail),
                      msExceptionText(MSExceptionType::responseParseError) + u": "_s + detail);
    }

    static constexpr std::size_t kMaxKeys = 32;
    const QJsonObject &m_object;
    const char *m_record;
    std::span<const QStringView> m_keys;
    std::array<QJsonValue, kMaxKeys> m_values;
};

// Every key songFromNavidromeJson reads.
constexpr std::array<QStringView, 29> kSongKeys{
    u"id",           u"title",       u"album",         u"albumId",     u"artist",
    u"artistId",     u"albumArtist", u"albumArtistId", u"hasCoverArt", u"discNumber",
    u"discSubtitle", u"trackNumber", u"year",          u"size",        u"suffix",
    u"duration",     u"bitRate",     u"path",          u"playCount",   u"playDate",
    u"starred",      u"starredAt",   u"lyrics",        u"createdAt",   u"rating",
    u"rgAlbumPeak",  u"rgTrackPeak", u"rgAlbumGain",   u"rgTrackGain"};

} // namespace

Song songFromNavidromeJson(const QJsonObject &object)
{
    const Reader r(object, "a song", kSongKeys);
    Song song;
    song.id = r.textOrEmpty(u"id"_s);
    song.title = r.requiredText(u"title"_s);
    song.album = r.requiredText(u"album"_s);
    song.albumId = r.requiredText(u"albumId"_s);
    song.artists = r.oneElementList(u"artist"_s);
    song.artistIds = r.oneElementList(u"artistId"_s);
    song.albumArtists = r.oneElementList(u"albumArtist"_s);
    song.albumArtistIds = r.oneElementList(u"albumArtistId"_s);
    if (r.requiredBool(u"hasCoverArt"_s))
        song.coverArtId = u"mf-"_s + song.id;
    song.discNumber = r.integer32(u"discNumber"_s);
    song.discSubtitle = r.text(u"discSubtitle"_s);
    song.track = r.integer32(u"trackNumber"_s);
    song.year = r.integer32(u"year"_s, 1970);
    song.size = r.requiredInteger(u"size"_s);
    song.suffix = r.text(u"suffix"_s);
    song.duration = r.wholeSeconds(r.number(u"duration"_s), u"duration"_s);
    song.bitRate = r.requiredInteger32(u"bitRate"_s);
    song.path = r.text(u"path"_s);
    song.playCount = r.integer32(u"playCount"_s, 0);
    song.lastPlayTime = r.date(u"playDate"_s);
    song.starred = r.starred();
    const std::optional<QString> lyric = structuredLyricsToLrc(r.text(u"lyrics"_s));
    if (lyric && !lyric->trimmed().isEmpty())
        song.lyric = lyric;
    song.createTime = r.date(u"createdAt"_s);
    song.rating = r.integer32(u"rating"_s, 0);
    song.albumPeak = r.replayGain(u"rgAlbumPeak"_s);
    song.trackPeak = r.replayGain(u"rgTrackPeak"_s);
    song.albumGain = r.replayGain(u"rgAlbumGain"_s);
    song.trackGain = r.replayGain(u"rgTrackGain"_s);
    song.type = u"navidrome"_s;
    computeSongAlphaKeys(song);
    return song;
}

Song songFromNavidromePlaylistEntry(const QJsonObject &object)
{
    Song song = songFromNavidromeJson(object);
    // The entry's own "id" is its place in the playlist; the song, and with it
    // its cover, is the media file.
    song.id = Reader(object, "a playlist entry").textOrEmpty(u"mediaFileId"_s);
    if (song.coverArtId)
        song.coverArtId = u"mf-"_s + song.id;
    return song;
}

Song songFromSubsonicJson(const QJsonObject &object)
{
    const Reader r(object, "a Subsonic song");
    Song song;
    song.id = r.textOrEmpty(u"id"_s);
    song.title = r.textOrEmpty(u"title"_s);
    song.album = r.textOrEmpty(u"album"_s);
    song.albumId = r.textOrEmpty(u"albumId"_s);
    song.artists = r.oneElementList(u"artist"_s);
    song.artistIds = r.oneElementList(u"artistId"_s);
    song.discNumber = r.integer32(u"discNumber"_s);
    song.track = r.integer32(u"track"_s, 1);
    song.year = r.integer32(u"year"_s, 1970);
    // The Subsonic API names the cover reference "coverArt"; "coverArtId" is
    // read first for servers that spell it after the field.
    song.coverArtId = r.text(u"coverArtId"_s);
    if (!song.coverArtId)
        song.coverArtId = r.text(u"coverArt"_s);
    song.size = r.integer(u"size"_s).value_or(0);
    song.contentType = r.text(u"contentType"_s);
    song.suffix = r.text(u"suffix"_s);
    song.starred = r.date(u"starred"_s);
    song.duration = r.integer32(u"duration"_s, 0);
    song.bitRate = r.integer32(u"bitRate"_s, 0);
    song.path = r.text(u"path"_s);
    song.playCount = r.integer32(u"playCount"_s, 0);
    song.lastPlayTime = r.date(u"played"_s);
    song.createTime = r.dateOrNow(u"created"_s);
    song.type = r.textOrEmpty(u"type"_s);
    // Likewise the user's own rating is "userRating" in the Subsonic API.
    song.rating = r.integer32(u"rating"_s).value_or(r.integer32(u"userRating"_s, 0));
    computeSongAlphaKeys(song);
    return song;
}

Album albumFromNavidromeJson(const QJsonObject &object)
{
    const Reader r(object, "an album");
    Album album;
    album.id = r.requiredText(u"id"_s);
    album.coverArtId = album.id;
    album.title = r.requiredText(u"name"_s);
    album.albumArtists = r.oneElementList(u"albumArtist"_s);
    album.albumArtistIds = r.oneElementList(u"albumArtistId"_s);
    // Newer servers name an album's artists as its album artists only.
    album.artists = r.isAbsent(u"artist"_s) ? album.albumArtists : r.oneElementList(u"artist"_s);
    album.artistIds =
        r.isAbsent(u"artistId"_s) ? album.albumArtistIds : r.oneElementList(u"artistId"_s);
    album.year = r.integer32(u"maxYear"_s, 1970);
    album.songCount = r.requiredInteger32(u"songCount"_s);
    album.duration = r.wholeSeconds(r.number(u"duration"_s, 0), u"duration"_s);
    album.createdTime = r.dateOrNow(u"createdAt"_s);
    album.starred = r.starred();
    album.rating = r.number(u"rating"_s, 0);
    computeAlbumAlphaKeys(album);
    return album;
}

Artist artistFromNavidromeJson(const QJsonObject &object)
{
    const Reader r(object, "an artist");
    Artist artist;
    artist.id = r.textOrEmpty(u"id"_s);
    artist.name = r.requiredText(u"name"_s);
    artist.indexType = nameIndexLetter(artist.name);
    artist.biography = r.text(u"biography"_s);
    // The counts and the size are left out when zero.
    artist.albumCount = r.integer32(u"albumCount"_s, 0);
    artist.songCount = r.integer32(u"songCount"_s);
    artist.playCount = r.integer32(u"playCount"_s);
    artist.rating = r.integer32(u"rating"_s);
    if (!r.isAbsent(u"size"_s))
        artist.size = r.number(u"size"_s);
    artist.playDate = r.date(u"playDate"_s);
    artist.starred = r.starred();
    return artist;
}

Playlist playlistFromNavidromeJson(const QJsonObject &object)
{
    const Reader r(object, "a playlist");
    Playlist playlist;
    playlist.id = r.textOrEmpty(u"id"_s);
    playlist.name = r.requiredText(u"name"_s);
    playlist.songCount = r.requiredInteger32(u"songCount"_s);
    playlist.duration = r.wholeSeconds(r.number(u"duration"_s), u"duration"_s);
    playlist.owner = r.requiredText(u"ownerName"_s);
    playlist.isPublic = r.requiredBool(u"public"_s);
    playlist.createTime = r.dateOrNow(u"createdAt"_s);
    playlist.updateTime = r.dateOrNow(u"updatedAt"_s);
    return playlist;
}

bool hasNavidromeId(const QJsonObject &object, const QString &key)
{
    const QJsonValue id = object.value(key);
    // A value of another type is left to the mapping, which fails on it.
    return !id.isUndefined() && !id.isNull() && !(id.isString() && id.toString().isEmpty());
}

Artist similarArtistFromSubsonicJson(const QJsonObject &object)
{
    const Reader r(object, "a similar artist");
    Artist artist;
    artist.id = r.textOrEmpty(u"id"_s);
    artist.name = r.requiredText(u"name"_s);
    // The artist entries of "artistInfo" carry no album count.
    artist.albumCount = r.integer32(u"albumCount"_s, 0);
    artist.artistImageUrl = r.text(u"artistImageUrl"_s);
    artist.indexType = u"#"_s;
    return artist;
}
