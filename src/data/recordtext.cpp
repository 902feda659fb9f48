/*
 * Renders songs, albums, artists and playlists as one-line text, and a year range as two numbers
 * with a dash. Each record goes through a FieldText, which opens with the label and a brace, gains
 * its fields in call order and is closed by done(). The typed overloads turn their value into a
 * QString and pass it on to the one that appends, so separators are handled in a single place.
 * Texts go in unescaped, so the output cannot be parsed back reliably.
 */
#include "recordtext.h"

#include "core/utils.h"
#include "encodings.h"

using namespace Qt::StringLiterals;

namespace {

// Builds "Label{a: x, b: y}" one field at a time.
class FieldText {
public:
    explicit FieldText(QStringView label) { m_text = label + u'{'; }

    // The other overloads, id() and joined() all end here. With "Album{id: 7" built so far, adding
    // title X gives "Album{id: 7, title: X".
    FieldText &add(QStringView name, const QString &value)
    {
        if (!m_first)
            m_text += u", "_s;
        m_first = false;
        m_text += name + u": "_s + value;
        return *this;
    }
    FieldText &add(QStringView name, const std::optional<QString> &value)
    {
        // Both branches yield a QString, so this picks the overload above and does not call
        // itself. A set but empty text prints nothing after the colon, unlike an unset one.
        return add(name, value ? *value : u"null"_s);
    }
    // A QString id that may be unset.
    FieldText &id(const QString &value) { return add(u"id", value.isNull() ? u"null"_s : value); }
    FieldText &add(QStringView name, qint64 value) { return add(name, QString::number(value)); }
    // Without this overload an int would be ambiguous: qint64, double and bool are equally good
    // conversions.
    FieldText &add(QStringView name, int value) { return add(name, QString::number(value)); }
    FieldText &add(QStringView name, double value) { return add(name, realText(value)); }
    FieldText &add(QStringView name, bool value)
    {
        return add(name, value ? u"true"_s : u"false"_s);
    }
    FieldText &add(QStringView name, const std::optional<int> &value)
    {
        // A stored zero prints as 0; only an unset value prints as null.
        return add(name, value ? QString::number(*value) : u"null"_s);
    }
    FieldText &add(QStringView name, const std::optional<double> &value)
    {
        return add(name, value ? realText(*value) : u"null"_s);
    }
    FieldText &add(QStringView name, const QDateTime &value)
    {
        // A default-constructed QDateTime is invalid, so it prints as null.
        return add(name, value.isValid() ? recordTimeText(value) : u"null"_s);
    }
    FieldText &add(QStringView name, const std::optional<QDateTime> &value)
    {
        return add(name, value ? recordTimeText(*value) : u"null"_s);
    }
    FieldText &joined(QStringView name, const QStringList &values)
    {
        // An empty list gives an empty text, not null. A and B give "A/B", the same as a single
        // value "A/B".
        return add(name, values.join(u'/'));
    }

    // The brace goes on the returned copy; m_text itself stays open.
    QString done() { return m_text + u'}'; }

private:
    QString m_text;
    // m_text holds the label from the start, so its emptiness cannot tell whether a comma is due.
    bool m_first = true;
};

// Returns the builder still open, so that a caller can append further fields before done().
FieldText albumFields(const Album &album, QStringView artistLabel, QStringView artistIdLabel)
{
    FieldText text(u"Album");
    text.id(album.id)
        .add(u"title", album.title)
        .joined(artistLabel, album.artists)
        .add(u"year", album.year)
        .add(u"coverArtId", album.coverArtId)
        .add(u"duration", album.duration)
        .add(u"createdTime", album.createdTime)
        .joined(artistIdLabel, album.artistIds)
        .add(u"songCount", album.songCount);
    return text;
}

} // namespace

QString recordText(const Song &song)
{
    // The chain works on a temporary that lives until the end of this statement; done() returns a
    // QString of its own, which outlasts it.
    return FieldText(u"Song")
        .id(song.id)
        .add(u"title", song.title)
        .add(u"album", song.album)
        .joined(u"artists", song.artists)
        .joined(u"albumArtists", song.albumArtists)
        .add(u"discNumber", song.discNumber)
        .add(u"discSubtitle", song.discSubtitle)
        .add(u"track", song.track)
        .add(u"year", song.year)
        .add(u"coverArtId", song.coverArtId)
        .add(u"size", song.size)
        .add(u"contentType", song.contentType)
        .add(u"suffix", song.suffix)
        .add(u"starred", song.starred)
        .add(u"duration", song.duration)
        .add(u"bitRate", song.bitRate)
        .add(u"path", song.path)
        .add(u"playCount", song.playCount)
        .add(u"createTime", song.createTime)
        .add(u"albumId", song.albumId)
        .joined(u"artistIds", song.artistIds)
        .joined(u"albumArtistIds", song.albumArtistIds)
        .add(u"type", song.type)
        .add(u"lastPlayTime", song.lastPlayTime)
        .add(u"lyric", song.lyric)
        .add(u"rating", song.rating)
        .add(u"titleAlpha", song.titleAlpha)
        .add(u"artistAlpha", song.artistAlpha)
        .add(u"albumAlpha", song.albumAlpha)
        .add(u"removeId", song.removeId)
        .add(u"albumPeak", song.albumPeak)
        .add(u"trackPeak", song.trackPeak)
        .add(u"albumGain", song.albumGain)
        .add(u"trackGain", song.trackGain)
        .add(u"mediaSourceId", song.mediaSourceId)
        .done();
}

QString recordText(const Album &album)
{
    return albumFields(album, u"artists", u"artistIds").done();
}

QString recordText(const LibraryAlbum &album)
{
    // Artists A and B print as "artist: A/B" here but as "artists: A/B" for a plain Album.
    return albumFields(album, u"artist", u"artistId")
        .add(u"cachedCoverArtPath", album.cachedCoverArtPath)
        .done();
}

QString recordText(const Artist &artist)
{
    // The similar artists are filled only by a detail read; an empty list
    // prints as unset.
    QString similar = u"null"_s;
    if (!artist.similarArtists.isEmpty()) {
        QStringList items;
        // Each similar artist is printed whole, its own similar artists included; the recursion
        // ends at artists whose list is empty.
        for (const Artist &other : artist.similarArtists)
            items.append(recordText(other));
        similar = u'[' + items.join(u", "_s) + u']';
    }
    return FieldText(u"Artist")
        .id(artist.id)
        .add(u"name", artist.name)
        .add(u"albumCount", artist.albumCount)
        .add(u"songCount", artist.songCount)
        .add(u"playCount", artist.playCount)
        .add(u"rating", artist.rating)
        .add(u"size", artist.size)
        .add(u"artistImageUrl", artist.artistImageUrl)
        .add(u"indexType", artist.indexType)
        .add(u"playDate", artist.playDate)
        .add(u"starred", artist.starred)
        .add(u"similarArtists", similar)
        .done();
}

QString recordText(const Playlist &playlist)
{
    return FieldText(u"Playlist")
        .id(playlist.id)
        .add(u"name", playlist.name)
        .add(u"songCount", playlist.songCount)
        .add(u"duration", playlist.duration)
        .add(u"public", playlist.isPublic)
        .add(u"owner", playlist.owner)
        .add(u"createTime", playlist.createTime)
        .add(u"updateTime", playlist.updateTime)
        .done();
}

QString YearRange::text() const
{
    // 1990 and 1999 give "1990-1999"; a default range gives "0-0".
    return QString::number(from) + u'-' + QString::number(to);
}
