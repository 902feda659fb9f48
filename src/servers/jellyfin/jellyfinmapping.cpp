#include "servers/jellyfin/jellyfinmapping.h"

#include "core/clock.h"
#include "data/albumrecords.h"
#include "data/pinyin.h"
#include "data/sharedtexts.h"
#include "data/songrecords.h"
#include "servers/serverdates.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <span>

using namespace Qt::StringLiterals;

namespace {

[[noreturn]] void fail(const QString &key, const char *expected)
{
    throw MediaItemError(QStringLiteral("media item: \"%1\" is not %2")
                             .arg(key, QString::fromLatin1(expected))
                             .toStdString());
}

// How Fields takes the keys of a QJsonObject (a parsed page is always
// walked: its keys cost nothing to look at). An object finds a key by a search
// through its keys; a walk over them instead makes each walked key into a
// string of its own. Walking pays for an item, which holds few keys besides
// the ones read; a small object (a reference, the user data) or a large one
// of which few keys are read (a media source) is searched.
enum class Take { walk, search };

// The keys one mapping reads, each taken once: the readings below would
// otherwise ask for most of them twice (whether it is there, then its value).
class Fields {
public:
    template <std::size_t N>
    Fields(const JsonView &object, const std::array<QLatin1StringView, N> &keys, Take take)
        : m_keys(keys)
    {
        static_assert(N <= kMaxKeys);
        object.values(keys, std::span(m_values.data(), N), take == Take::walk);
    }

    const JsonView &operator[](int key) const { return m_values[std::size_t(key)]; }
    QString name(int key) const { return QString(m_keys[std::size_t(key)]); }

private:
    static constexpr std::size_t kMaxKeys = 16;
    std::span<const QLatin1StringView> m_keys;
    // A missing key reads as missing, which every reading takes as absent.
    std::array<JsonView, kMaxKeys> m_values;
};

std::optional<double> number(const Fields &fields, int key)
{
    const JsonView &value = fields[key];
    if (value.isAbsent())
        return std::nullopt;
    if (!value.isNumber() || !std::isfinite(value.toDouble()))
        fail(fields.name(key), "a number");
    return value.toDouble();
}

// A number that must fit the record's field; anything beyond it is as unusable
// as a text in its place.
template <typename T> std::optional<T> whole(const Fields &fields, int key)
{
    const std::optional<double> value = number(fields, key);
    if (!value)
        return std::nullopt;
    const double truncated = std::trunc(*value);
    if (truncated < double(std::numeric_limits<T>::min()) ||
        truncated > double(std::numeric_limits<T>::max()))
        fail(fields.name(key), "a number in range");
    return T(truncated);
}

// Rounded up, as the servers count in finer units than the records keep.
int roundedUp(const Fields &fields, int key, double divisor)
{
    const std::optional<double> value = number(fields, key);
    if (!value)
        return 0;
    const double result = std::ceil(*value / divisor);
    if (result < double(std::numeric_limits<int>::min()) ||
        result > double(std::numeric_limits<int>::max()))
        fail(fields.name(key), "a number in range");
    return int(result);
}

// "Id" and "Name" must be text when given; other texts are read leniently.
std::optional<QString> strictText(const Fields &fields, int key)
{
    const JsonView &value = fields[key];
    if (value.isAbsent())
        return std::nullopt;
    if (!value.isString())
        fail(fields.name(key), "text");
    return value.toString();
}

std::optional<QString> text(const JsonView &value)
{
    if (!value.isString())
        return std::nullopt;
    return value.toString();
}

std::optional<QString> text(const Fields &fields, int key)
{
    return text(fields[key]);
}

// As text, for the texts many rows repeat.
std::optional<QString> sharedText(const Fields &fields, int key, SharedTexts &texts, int slot)
{
    const JsonView &value = fields[key];
    if (!value.isString())
        return std::nullopt;
    const std::optional<std::string_view> utf8 = value.parsedUtf8();
    return utf8 ? texts.text(*utf8, slot) : value.toString();
}

enum ReferenceKey { rName, rId };
constexpr std::array<QLatin1StringView, 2> kReferenceKeys{"Name"_L1, "Id"_L1};

// Entries of "ArtistItems" or "AlbumArtists": names and ids, in list order.
void readReferences(const JsonView &list, QStringList &names, QStringList &ids)
{
    list.forEach([&](const JsonView &entry) {
        const Fields reference(entry, kReferenceKeys, Take::search);
        names.append(strictText(reference, rName).value_or(QString()));
        ids.append(strictText(reference, rId).value_or(QString()));
    });
}

// The same, with one reference, the usual case, as lists shared through
// `texts` (the slots for its name and its id).
void readReferences(const JsonView &list, QStringList &names, QStringList &ids, SharedTexts &texts,
                    int nameSlot, int idSlot)
{
    if (list.size() != 1) {
        readReferences(list, names, ids);
        return;
    }
    const Fields reference(list.first(), kReferenceKeys, Take::search);
    const auto shared = [&](int key, int slot) {
        const JsonView &value = reference[key];
        const std::optional<std::string_view> utf8 =
            value.isString() ? value.parsedUtf8() : std::nullopt;
        return utf8 ? texts.list(*utf8, slot)
                    : QStringList{strictText(reference, key).value_or(QString())};
    };
    names = shared(rName, nameSlot);
    ids = shared(rId, idSlot);
}

// The reply carries no favourite date, so a favourite counts from the moment it is read.
std::optional<QDateTime> starredNow(const JsonView &userData)
{
    if (userData.value("IsFavorite"_L1).toBool())
        return appClock().now();
    return std::nullopt;
}

QDateTime dateOrNow(const Fields &fields, int key)
{
    return parseServerDate(text(fields, key)).value_or(appClock().now());
}

enum StreamKey { kType, kTitle, kExtradata };
constexpr std::array<QLatin1StringView, 3> kStreamKeys{"Type"_L1, "Title"_L1, "Extradata"_L1};

std::optional<QString> lyricOf(const JsonView &mediaStreams)
{
    std::optional<QString> lyric;
    bool found = false;
    mediaStreams.forEach([&](const JsonView &entry) {
        if (found)
            return;
        const Fields stream(entry, kStreamKeys, Take::search);
        if (stream[kType].equals("Subtitle"_L1) && stream[kTitle].equals("Lyrics"_L1)) {
            found = true;
            lyric = text(stream, kExtradata);
        }
    });
    return lyric;
}

enum SongKey {
    sId,
    sName,
    sAlbum,
    sArtistItems,
    sAlbumArtists,
    sParentIndexNumber,
    sIndexNumber,
    sProductionYear,
    sAlbumPrimaryImageTag,
    sType,
    sUserData,
    sRunTimeTicks,
    sDateCreated,
    sAlbumId,
    sPlaylistItemId,
    sMediaSources,
};
constexpr std::array<QLatin1StringView, 16> kSongKeys{
    "Id"_L1,          "Name"_L1,           "Album"_L1,
    "ArtistItems"_L1, "AlbumArtists"_L1,   "ParentIndexNumber"_L1,
    "IndexNumber"_L1, "ProductionYear"_L1, "AlbumPrimaryImageTag"_L1,
    "Type"_L1,        "UserData"_L1,       "RunTimeTicks"_L1,
    "DateCreated"_L1, "AlbumId"_L1,        "PlaylistItemId"_L1,
    "MediaSources"_L1};

enum UserDataKey { uPlayCount, uLastPlayedDate, uIsFavorite };
constexpr std::array<QLatin1StringView, 3> kUserDataKeys{"PlayCount"_L1, "LastPlayedDate"_L1,
                                                         "IsFavorite"_L1};

enum SourceKey { mSize, mContainer, mBitrate, mPath, mMediaStreams, mId };
constexpr std::array<QLatin1StringView, 6> kSourceKeys{"Size"_L1, "Container"_L1,    "Bitrate"_L1,
                                                       "Path"_L1, "MediaStreams"_L1, "Id"_L1};

enum AlbumKey {
    aId,
    aName,
    aArtistItems,
    aAlbumArtists,
    aProductionYear,
    aPrimaryImageItemId,
    aRunTimeTicks,
    aDateCreated,
    aChildCount,
    aUserData,
};
constexpr std::array<QLatin1StringView, 10> kAlbumKeys{
    "Id"_L1,           "Name"_L1,           "ArtistItems"_L1,
    "AlbumArtists"_L1, "ProductionYear"_L1, "PrimaryImageItemId"_L1,
    "RunTimeTicks"_L1, "DateCreated"_L1,    "ChildCount"_L1,
    "UserData"_L1};

enum ArtistKey { tId, tName, tOverview, tAlbumCount, tSongCount, tUserData };
constexpr std::array<QLatin1StringView, 6> kArtistKeys{
    "Id"_L1, "Name"_L1, "Overview"_L1, "AlbumCount"_L1, "SongCount"_L1, "UserData"_L1};

enum PlaylistKey { pId, pName, pChildCount, pRunTimeTicks, pDateCreated, pDateLastSaved };
constexpr std::array<QLatin1StringView, 6> kPlaylistKeys{
    "Id"_L1, "Name"_L1, "ChildCount"_L1, "RunTimeTicks"_L1, "DateCreated"_L1, "DateLastSaved"_L1};

enum EventKey { eStartPositionTicks, eText };
constexpr std::array<QLatin1StringView, 2> kEventKeys{"StartPositionTicks"_L1, "Text"_L1};

// Where the texts a song shares with its neighbours stand.
enum SongSlot {
    albumSlot,
    albumIdSlot,
    artistSlot,
    artistIdSlot,
    albumArtistSlot,
    albumArtistIdSlot,
    coverSlot,
    typeSlot,
    suffixSlot,
};

} // namespace

bool hasItemId(const JsonView &item)
{
    const JsonView id = item.value("Id"_L1);
    return !id.isAbsent() && !id.equals(""_L1);
}

Song songFromMediaItem(const JsonView &object)
{
    SharedTexts shared;
    return songFromMediaItem(object, shared);
}

Song songFromMediaItem(const JsonView &object, SharedTexts &shared)
{
    const Fields item(object, kSongKeys, Take::walk);
    Song song;
    song.id = strictText(item, sId).value_or(QString());
    song.title = strictText(item, sName).value_or(QString());
    song.album = sharedText(item, sAlbum, shared, albumSlot).value_or(QString());
    readReferences(item[sArtistItems], song.artists, song.artistIds, shared, artistSlot,
                   artistIdSlot);
    readReferences(item[sAlbumArtists], song.albumArtists, song.albumArtistIds, shared,
                   albumArtistSlot, albumArtistIdSlot);
    song.discNumber = whole<int>(item, sParentIndexNumber).value_or(1);
    song.track = whole<int>(item, sIndexNumber).value_or(1);
    song.year = whole<int>(item, sProductionYear).value_or(1970);
    song.coverArtId = sharedText(item, sAlbumPrimaryImageTag, shared, coverSlot);
    song.contentType = sharedText(item, sType, shared, typeSlot);
    const Fields data(item[sUserData], kUserDataKeys, Take::search);
    if (data[uIsFavorite].toBool())
        song.starred = appClock().now();
    song.duration = roundedUp(item, sRunTimeTicks, 10'000'000.0);
    song.createTime = parseServerDate(text(item, sDateCreated));
    song.albumId = sharedText(item, sAlbumId, shared, albumIdSlot).value_or(QString());
    song.type = song.contentType.value_or(QString());
    song.removeId = text(item, sPlaylistItemId);

    song.playCount = whole<int>(data, uPlayCount).value_or(0);
    song.lastPlayTime = parseServerDate(text(data, uLastPlayedDate));

    song.suffix = QString();
    const JsonView firstSource = item[sMediaSources].first();
    if (!firstSource.isMissing()) {
        const Fields source(firstSource, kSourceKeys, Take::search);
        song.size = whole<qint64>(source, mSize).value_or(0);
        song.suffix = sharedText(source, mContainer, shared, suffixSlot).value_or(QString());
        song.bitRate = roundedUp(source, mBitrate, 1000.0);
        song.path = text(source, mPath);
        song.lyric = lyricOf(source[mMediaStreams]);
        song.mediaSourceId = text(source, mId);
    }

    computeSongAlphaKeys(song, shared, artistSlot, albumSlot);
    return song;
}

Album albumFromMediaItem(const JsonView &object, MusicServerType kind)
{
    const Fields item(object, kAlbumKeys, Take::walk);
    Album album;
    album.id = strictText(item, aId).value_or(QString());
    album.title = strictText(item, aName).value_or(QString());
    readReferences(item[aArtistItems], album.artists, album.artistIds);
    readReferences(item[aAlbumArtists], album.albumArtists, album.albumArtistIds);
    album.year = whole<int>(item, aProductionYear).value_or(1970);
    album.coverArtId = album.id;
    if (kind == MusicServerType::emby)
        album.coverArtId = strictText(item, aPrimaryImageItemId).value_or(album.id);
    album.duration = roundedUp(item, aRunTimeTicks, 10'000'000.0);
    album.createdTime = dateOrNow(item, aDateCreated);
    album.songCount = whole<int>(item, aChildCount).value_or(0);
    album.rating = 0;
    album.starred = starredNow(item[aUserData]);
    computeAlbumAlphaKeys(album);
    return album;
}

Artist artistFromMediaItem(const JsonView &object)
{
    const Fields item(object, kArtistKeys, Take::walk);
    Artist artist;
    artist.id = strictText(item, tId).value_or(QString());
    artist.name = strictText(item, tName).value_or(QString());
    artist.biography = text(item, tOverview);
    artist.albumCount = whole<int>(item, tAlbumCount).value_or(0);
    artist.songCount = whole<int>(item, tSongCount).value_or(0);
    artist.playCount = 0;
    artist.indexType = nameIndexLetter(artist.name);
    artist.starred = starredNow(item[tUserData]);
    return artist;
}

Playlist playlistFromMediaItem(const JsonView &object, const QString &owner)
{
    const Fields item(object, kPlaylistKeys, Take::walk);
    Playlist playlist;
    playlist.id = strictText(item, pId).value_or(QString());
    playlist.name = strictText(item, pName).value_or(QString());
    playlist.songCount = whole<int>(item, pChildCount).value_or(0);
    playlist.duration = roundedUp(item, pRunTimeTicks, 10'000'000.0);
    playlist.isPublic = false;
    playlist.owner = owner;
    playlist.createTime = dateOrNow(item, pDateCreated);
    playlist.updateTime = dateOrNow(item, pDateLastSaved);
    return playlist;
}

QString trackEventsToLrc(const JsonView &events)
{
    QStringList lines;
    lines.reserve(events.size());
    events.forEach([&](const JsonView &entry) {
        const Fields event(entry, kEventKeys, Take::search);
        const qint64 ms =
            std::max<qint64>(0, whole<qint64>(event, eStartPositionTicks).value_or(0) / 10'000);
        // Total minutes, so a tag past the first hour still orders after the ones before it;
        // the rest is read from UTC so no zone offset can shift it.
        const QDateTime at = QDateTime::fromMSecsSinceEpoch(ms % 60'000, Qt::UTC);
        const QString minutes = QString::number(ms / 60'000).rightJustified(2, u'0');
        lines.append(u"["_s + minutes + u':' + formatDatePattern(at, u"ss.SSS"_s) + u"] "_s +
                     text(event, eText).value_or(QString()));
    });
    return lines.join(u'\n');
}
