/*
 * Maps one XML element of a Subsonic reply to a Song, Album, Artist, Playlist or ScanStatus. Each
 * mapper wraps the element in a Reader, which gives a missing number its fallback but throws
 * MSError for one it cannot read, so a single malformed number fails the whole record. Ids are not
 * checked here: a missing one comes out empty, and list reads drop such rows before they call a
 * mapper. Songs also go through a SharedTexts, which a list read keeps for all its rows so that
 * repeated texts can be shared.
 */
#include "subsonicmapping.h"

#include "core/clock.h"
#include "data/albumrecords.h"
#include "data/pinyin.h"
#include "data/sharedtexts.h"
#include "data/songrecords.h"
#include "servers/mserror.h"
#include "servers/serverdates.h"

#include <limits>

using namespace Qt::StringLiterals;

namespace {

// The attribute readings the mappers share; each names the element and the
// attribute in its failure, so a bad page can be told apart in the log.
class Reader {
public:
    explicit Reader(const XmlAttributeView &element) : m_element(element) {}

    std::optional<QString> text(QStringView name) const { return m_element.attribute(name); }

    QString textOrEmpty(QStringView name) const { return text(name).value_or(QString()); }

    // The fallback stands only for a missing attribute. Text that is present must be a whole
    // base-10 number: "12" gives 12, while "12a" or an empty text throws.
    qint64 integer(QStringView name, qint64 fallback) const
    {
        const std::optional<QStringView> value = m_element.value(name);
        if (!value)
            return fallback;
        bool ok = false;
        const qint64 number = value->toLongLong(&ok, 10);
        if (!ok)
            fail(name, value->toString(), "an integer");
        return number;
    }

    int integer32(QStringView name, int fallback) const
    {
        // Read as 64 bits first, so that a value too large for int is refused instead of wrapped:
        // 2147483648 parses here and then fails the range check.
        const qint64 number = integer(name, fallback);
        if (number < std::numeric_limits<int>::min() || number > std::numeric_limits<int>::max())
            fail(name, textOrEmpty(name), "an integer in range");
        return int(number);
    }

    double number(QStringView name, double fallback) const
    {
        const std::optional<QStringView> value = m_element.value(name);
        if (!value)
            return fallback;
        bool ok = false;
        const double number = value->toDouble(&ok);
        if (!ok || !qIsFinite(number))
            fail(name, value->toString(), "a number");
        return number;
    }

    // Only the exact lower-case "true" counts; "True", "1" and a missing attribute all give false,
    // and nothing here throws.
    bool isTrue(QStringView name) const
    {
        const std::optional<QStringView> value = m_element.value(name);
        return value && *value == u"true";
    }

    std::optional<QDateTime> date(QStringView name) const { return parseServerDate(text(name)); }

    // The clock is asked only when the date is missing: value_or would ask it
    // for every row.
    QDateTime dateOrNow(QStringView name) const
    {
        std::optional<QDateTime> found = date(name);
        return found ? std::move(*found) : appClock().now();
    }

    // The text is not split: "A, B" stays one entry. A missing attribute gives an empty list, not
    // a list holding an empty text.
    QStringList oneElementList(QStringView name) const
    {
        const std::optional<QString> value = text(name);
        return value ? QStringList{*value} : QStringList{};
    }

    // As text and oneElementList, for the texts many rows repeat.
    std::optional<QString> sharedText(QStringView name, SharedTexts &texts, int slot) const
    {
        // Read as a view, so no QString is made here before the shared store is asked for one.
        const std::optional<QStringView> value = m_element.value(name);
        return value ? std::optional<QString>(texts.text(*value, slot)) : std::nullopt;
    }

    QString sharedTextOrEmpty(QStringView name, SharedTexts &texts, int slot) const
    {
        return sharedText(name, texts, slot).value_or(QString());
    }

    QStringList sharedList(QStringView name, SharedTexts &texts, int slot) const
    {
        const std::optional<QStringView> value = m_element.value(name);
        return value ? texts.list(*value, slot) : QStringList{};
    }

private:
    [[noreturn]] void fail(QStringView name, const QString &value, const char *what) const
    {
        // All four texts go into one arg call, so a "%1" inside the server's value is not replaced
        // in turn. A song element with year="abc" gives: attribute year of <song> is not an
        // integer: "abc".
        const QString detail =
            QStringLiteral("attribute %1 of <%2> is not %3: \"%4\"")
                .arg(name, m_element.elementName(), QString::fromLatin1(what), value);
        throw MSError(MSErrorInfo(MSExceptionType::responseParseError, std::nullopt, detail),
                      msExceptionText(MSExceptionType::responseParseError) + u": "_s + detail);
    }

    // A reference, not a copy: the element must outlive the Reader, which each mapper therefore
    // keeps as a local.
    const XmlAttributeView &m_element;
};

// Where the texts a song shares with its neighbours stand.
enum SongSlot {
    albumSlot,
    albumIdSlot,
    artistSlot,
    artistIdSlot,
    // One slot serves both spellings of the cover attribute, as a song takes its cover from only
    // one of them.
    coverSlot,
    contentTypeSlot,
    suffixSlot,
    typeSlot,
};

} // namespace

Song songFromSubsonicElement(const XmlAttributeView &element)
{
    // For a song read alone: the store lives for this call only, so nothing is shared with other
    // songs.
    SharedTexts shared;
    return songFromSubsonicElement(element, shared);
}

// Rows of one list must be given the same store, or their repeated texts are not shared between
// them.
Song songFromSubsonicElement(const XmlAttributeView &element, SharedTexts &shared)
{
    const Reader r(element);
    Song song;
    song.id = r.textOrEmpty(u"id");
    song.title = r.textOrEmpty(u"title");
    song.album = r.sharedTextOrEmpty(u"album", shared, albumSlot);
    song.albumId = r.sharedTextOrEmpty(u"albumId", shared, albumIdSlot);
    song.artists = r.sharedList(u"artist", shared, artistSlot);
    song.artistIds = r.sharedList(u"artistId", shared, artistIdSlot);
    song.discNumber = r.integer32(u"discNumber", 1);
    song.track = r.integer32(u"track", 1);
    song.year = r.integer32(u"year", 1970);
    // Servers name the cover reference "coverArt"; "coverArtId" is kept for
    // servers that spell it after the field.
    song.coverArtId = r.sharedText(u"coverArt", shared, coverSlot);
    if (!song.coverArtId)
        song.coverArtId = r.sharedText(u"coverArtId", shared, coverSlot);
    song.size = r.integer(u"size", 0);
    song.rating = r.integer32(u"userRating", 0);
    song.contentType = r.sharedText(u"contentType", shared, contentTypeSlot);
    song.suffix = r.sharedText(u"suffix", shared, suffixSlot);
    song.starred = r.date(u"starred");
    song.duration = r.integer32(u"duration", 0);
    song.bitRate = r.integer32(u"bitRate", 0);
    song.path = r.text(u"path");
    song.playCount = r.integer32(u"playCount", 0);
    song.createTime = r.dateOrNow(u"created");
    song.type = r.sharedTextOrEmpty(u"type", shared, typeSlot);
    // Comes after the fields are filled, with the same store and the slots the artist and album
    // texts were read through.
    computeSongAlphaKeys(song, shared, artistSlot, albumSlot);
    return song;
}

Album albumFromSubsonicElement(const XmlAttributeView &element)
{
    const Reader r(element);
    Album album;
    album.id = r.textOrEmpty(u"id");
    // This kind asks for covers by the album id itself.
    album.coverArtId = album.id;
    // The title wins over the name, which is read in either case.
    album.title = r.text(u"title").value_or(r.textOrEmpty(u"name"));
    album.artists = r.oneElementList(u"artist");
    album.artistIds = r.oneElementList(u"artistId");
    album.year = r.integer32(u"year", 1970);
    album.duration = r.integer32(u"duration", 0);
    album.songCount = r.integer32(u"songCount", 0);
    album.starred = r.date(u"starred");
    // Read as a double, so an album may carry 4.5; the same text in a song or artist would throw,
    // as their ratings are read as integers.
    album.rating = r.number(u"userRating", 0);
    album.createdTime = r.dateOrNow(u"created");
    computeAlbumAlphaKeys(album);
    return album;
}

Artist artistFromSubsonicElement(const XmlAttributeView &element)
{
    const Reader r(element);
    Artist artist;
    artist.id = r.textOrEmpty(u"id");
    artist.name = r.textOrEmpty(u"name");
    // Derived from the name, so the name must be set first.
    artist.indexType = nameIndexLetter(artist.name);
    artist.albumCount = r.integer32(u"albumCount", 0);
    artist.artistImageUrl = r.text(u"artistImageUrl");
    artist.starred = r.date(u"starred");
    artist.rating = r.integer32(u"userRating", 0);
    return artist;
}

Playlist playlistFromSubsonicElement(const XmlAttributeView &element)
{
    const Reader r(element);
    Playlist playlist;
    playlist.id = r.textOrEmpty(u"id");
    playlist.name = r.textOrEmpty(u"name");
    playlist.owner = r.textOrEmpty(u"owner");
    playlist.songCount = r.integer32(u"songCount", 0);
    playlist.duration = r.integer32(u"duration", 0);
    playlist.isPublic = r.isTrue(u"public");
    playlist.createTime = r.dateOrNow(u"created");
    playlist.updateTime = r.dateOrNow(u"changed");
    return playlist;
}

ScanStatus scanStatusFromSubsonicElement(const XmlAttributeView &element, bool readLastScan)
{
    const Reader r(element);
    ScanStatus status;
    status.count = r.integer32(u"count", 0);
    status.scanning = r.isTrue(u"scanning");
    // When the caller does not want the last scan, the attribute is not even parsed and lastScan
    // keeps its default.
    if (readLastScan)
        status.lastScan = r.date(u"lastScan");
    return status;
}
