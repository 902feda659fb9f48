/*
 * Writes the XML replies of a Subsonic server from the data in a FakeLibrary. The builders that
 * list library items write into a Body, whose envelope method wraps the result in the
 * subsonic-response element; the scan status and the errors go to the envelope function directly.
 * Songs, albums and artists refer to each other by position in the library's lists, so those
 * indexes must be valid. Nothing is kept between calls: the same library and query give the same
 * bytes.
 */
#include "fakesubsonicreplies.h"

#include "fakelibrary.h"

#include <QMap>
#include <QXmlStreamWriter>

using namespace Qt::StringLiterals;

namespace {

// Falls back when the parameter is missing, is not a number or does not fit an int: for songCount,
// "abc" and "3000000000" both give 20. A negative number parses and is returned, so callers clamp
// it themselves.
int intParam(const QUrlQuery &query, const QString &name, int fallback)
{
    bool ok = false;
    const int value = query.queryItemValue(name).toInt(&ok);
    return ok ? value : fallback;
}

QString iso(const QDateTime &time)
{
    return time.toString(Qt::ISODateWithMs);
}

// Collects the body of an envelope.
class Body {
public:
    // The writer keeps a pointer to m_out, so m_out is declared first and is built before it.
    // Copying a Body would leave no valid link between the two.
    Body() : m_xml(&m_out) {}
    QXmlStreamWriter &xml() { return m_xml; }
    // Complete only once the outer element is closed: after writeEmptyElement the writer holds
    // back the final "/>" until something else is written or the document is ended.
    QByteArray envelope() const { return FakeSubsonicReplies::envelope(m_out); }

private:
    QByteArray m_out;
    QXmlStreamWriter m_xml;
};

int albumDuration(const FakeLibrary &library, const FakeAlbum &album)
{
    int total = 0;
    for (int song : album.songs)
        total += library.songs[song].durationSeconds;
    return total;
}

// Writes one song as an empty element, named "song" in search results and single lookups and
// "entry" inside a playlist. The index is a position in library.songs and is not checked.
void writeSong(QXmlStreamWriter &xml, const QString &element, const FakeLibrary &library, int index)
{
    const FakeSong &song = library.songs[index];
    const FakeAlbum &album = library.albums[song.album];
    const FakeArtist &artist = library.artists[song.artist];
    // Attributes attach to the element opened last, so they must all be written before the next
    // element starts.
    xml.writeEmptyElement(element);
    xml.writeAttribute(u"id"_s, song.id);
    xml.writeAttribute(u"parent"_s, album.id);
    xml.writeAttribute(u"isDir"_s, u"false"_s);
    xml.writeAttribute(u"title"_s, song.title);
    xml.writeAttribute(u"album"_s, album.title);
    xml.writeAttribute(u"artist"_s, artist.name);
    xml.writeAttribute(u"track"_s, QString::number(song.track));
    xml.writeAttribute(u"discNumber"_s, QString::number(song.disc));
    xml.writeAttribute(u"year"_s, QString::number(album.year));
    // The cover is the album's plain id, so songs of one album share it; albumList2 writes the
    // same album's cover with "al-" in front.
    xml.writeAttribute(u"coverArt"_s, album.id);
    xml.writeAttribute(u"size"_s, QString::number(library.audioSize()));
    xml.writeAttribute(u"contentType"_s, song.contentType);
    xml.writeAttribute(u"suffix"_s, song.suffix);
    xml.writeAttribute(u"duration"_s, QString::number(song.durationSeconds));
    xml.writeAttribute(u"bitRate"_s, QString::number(song.bitRate));
    xml.writeAttribute(u"path"_s,
                       artist.name + u'/' + album.title + u'/' + song.title + u'.' + song.suffix);
    xml.writeAttribute(u"isVideo"_s, u"false"_s);
    xml.writeAttribute(u"created"_s, iso(song.created));
    // The user's marks are optional attributes, left out while unset.
    if (song.starred)
        xml.writeAttribute(u"starred"_s, iso(song.created.addDays(30)));
    if (song.rating > 0)
        xml.writeAttribute(u"userRating"_s, QString::number(song.rating));
    if (song.playCount > 0)
        xml.writeAttribute(u"playCount"_s, QString::number(song.playCount));
    xml.writeAttribute(u"albumId"_s, album.id);
    xml.writeAttribute(u"artistId"_s, artist.id);
    xml.writeAttribute(u"type"_s, u"music"_s);
}

void writePlaylistAttributes(QXmlStreamWriter &xml, const FakeLibrary &library,
                             const FakePlaylist &playlist)
{
    int duration = 0;
    for (int song : playlist.songs)
        duration += library.songs[song].durationSeconds;
    // A fixed UTC time keeps the replies the same from run to run and makes iso end in "Z":
    // 2023-01-02T03:04:05.000Z.
    const QDateTime created(QDate(2023, 1, 2), QTime(3, 4, 5), Qt::UTC);
    xml.writeAttribute(u"id"_s, playlist.id);
    xml.writeAttribute(u"name"_s, playlist.name);
    xml.writeAttribute(u"owner"_s, u"admin"_s);
    // Derived from the id, so that a library can hold both kinds: "playlist-1" would be public,
    // "playlist-2" not.
    xml.writeAttribute(u"public"_s, playlist.id.endsWith(u'1') ? u"true"_s : u"false"_s);
    xml.writeAttribute(u"songCount"_s, QString::number(playlist.songs.size()));
    xml.writeAttribute(u"duration"_s, QString::number(duration));
    xml.writeAttribute(u"created"_s, iso(created));
    // The changed time moves with the number of songs: three songs give 5 January 2023, so a
    // playlist that grows also shows a later change. Swapping one song for another leaves it as it
    // was.
    xml.writeAttribute(u"changed"_s, iso(created.addDays(playlist.songs.size())));
}

} // namespace

namespace FakeSubsonicReplies {

// Both arguments are inserted as they are, without escaping, so they must already be well-formed
// XML. An empty body gives a single self-closed element.
QByteArray envelope(const QByteArray &body, const QByteArray &extraAttributes)
{
    QByteArray out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                     "<subsonic-response xmlns=\"http://subsonic.org/restapi\" status=\"ok\" "
                     "version=\"1.15.0\"";
    if (!extraAttributes.isEmpty())
        out += ' ' + extraAttributes;
    if (body.isEmpty())
        return out + "/>\n";
    return out + ">\n" + body + "\n</subsonic-response>\n";
}

QByteArray errorEnvelope(const QString &code, const QString &message)
{
    QByteArray error;
    QXmlStreamWriter xml(&error);
    xml.writeEmptyElement(u"error"_s);
    xml.writeAttribute(u"code"_s, code);
    xml.writeAttribute(u"message"_s, message);
    xml.writeEndDocument(); // closes the empty element
    // Reuses the normal envelope and flips its status. The writer escapes quotes in the message,
    // so a text containing status="ok" is not touched by the replacement.
    return envelope(error).replace("status=\"ok\"", "status=\"failed\"");
}

QByteArray search2(const FakeLibrary &library, const QUrlQuery &query)
{
    // Negative values become 0. The sums use 64 bits because an offset near the int maximum plus
    // the count would overflow an int.
    const qint64 offset = qMax(0, intParam(query, u"songOffset"_s, 0));
    const qint64 count = qMax(0, intParam(query, u"songCount"_s, 20));
    Body body;
    body.xml().writeStartElement(u"searchResult2"_s);
    // With 30 songs, offset 20 and count 20 this writes the songs 20 to 29. An offset past the end
    // writes none, and the reply is still a valid, empty result.
    for (qint64 i = offset; i < library.songs.size() && i < offset + count; ++i)
        writeSong(body.xml(), u"song"_s, library, int(i));
    body.xml().writeEndElement();
    return body.envelope();
}

QByteArray albumList2(const FakeLibrary &library, const QUrlQuery &query)
{
    const qint64 offset = qMax(0, intParam(query, u"offset"_s, 0));
    const qint64 size = qMax(0, intParam(query, u"size"_s, 10));
    Body body;
    body.xml().writeStartElement(u"albumList2"_s);
    // Pages like search2, but with a default size of 10. Albums come in library order; no other
    // parameter of the query is looked at.
    for (qint64 i = offset; i < library.albums.size() && i < offset + size; ++i) {
        const FakeAlbum &album = library.albums[i];
        const FakeArtist &artist = library.artists[album.artist];
        body.xml().writeEmptyElement(u"album"_s);
        body.xml().writeAttribute(u"id"_s, album.id);
        body.xml().writeAttribute(u"name"_s, album.title);
        body.xml().writeAttribute(u"coverArt"_s, u"al-"_s + album.id);
        body.xml().writeAttribute(u"songCount"_s, QString::number(album.songs.size()));
        body.xml().writeAttribute(u"created"_s, iso(album.created));
        body.xml().writeAttribute(u"duration"_s, QString::number(albumDuration(library, album)));
        body.xml().writeAttribute(u"artist"_s, artist.name);
        body.xml().writeAttribute(u"artistId"_s, artist.id);
        body.xml().writeAttribute(u"year"_s, QString::number(album.year));
        if (album.starred)
            body.xml().writeAttribute(u"starred"_s, iso(album.created.addDays(3)));
        if (album.rating > 0)
            body.xml().writeAttribute(u"userRating"_s, QString::number(album.rating));
    }
    body.xml().writeEndElement();
    return body.envelope();
}

QByteArray indexes(const FakeLibrary &library)
{
    // Grouped as a server would; the client files artists by its own rule.
    QMap<QString, QList<int>> groups;
    for (qsizetype a = 0; a < library.artists.size(); ++a) {
        // Needs a name of at least one character, as at(0) has no fallback. Articles are not
        // skipped here, so "The Larks" goes under T.
        const QChar first = library.artists[a].name.at(0).toUpper();
        // Only A to Z get a group of their own: "abba" goes to "A", while names starting with a
        // digit or an accented letter go to "#".
        groups[first >= u'A' && first <= u'Z' ? QString(first) : u"#"_s].append(int(a));
    }
    // Counted once up front, keyed by the artist's position; an artist without albums has no entry
    // and value(a) gives 0 below.
    QMap<int, int> albumCounts;
    for (const FakeAlbum &album : library.albums)
        ++albumCounts[album.artist];

    Body body;
    QXmlStreamWriter &xml = body.xml();
    xml.writeStartElement(u"indexes"_s);
    xml.writeAttribute(u"lastModified"_s, u"1709374530000"_s);
    xml.writeAttribute(u"ignoredArticles"_s, u"The El La Los Las Le Les"_s);
    xml.writeEmptyElement(u"shortcut"_s);
    xml.writeAttribute(u"id"_s, u"shortcut-1"_s);
    xml.writeAttribute(u"name"_s, u"Audio books"_s);
    // QMap iterates in key order, so "#" comes before "A" and the letters follow alphabetically.
    for (auto it = groups.cbegin(); it != groups.cend(); ++it) {
        xml.writeStartElement(u"index"_s);
        xml.writeAttribute(u"name"_s, it.key());
        for (int a : it.value()) {
            xml.writeEmptyElement(u"artist"_s);
            xml.writeAttribute(u"id"_s, library.artists[a].id);
            xml.writeAttribute(u"name"_s, library.artists[a].name);
            xml.writeAttribute(u"albumCount"_s, QString::number(albumCounts.value(a)));
            if (library.artists[a].starred)
                xml.writeAttribute(u"starred"_s, u"2024-02-01T10:00:00.000Z"_s);
        }
        xml.writeEndElement();
    }
    xml.writeEndElement();
    return body.envelope();
}

QByteArray playlists(const FakeLibrary &library)
{
    Body body;
    body.xml().writeStartElement(u"playlists"_s);
    for (const FakePlaylist &playlist : library.playlists) {
        body.xml().writeEmptyElement(u"playlist"_s);
        writePlaylistAttributes(body.xml(), library, playlist);
    }
    body.xml().writeEndElement();
    return body.envelope();
}

QByteArray playlist(const FakeLibrary &library, const QString &id)
{
    for (const FakePlaylist &playlist : library.playlists) {
        // The first playlist with this id is used; when none matches, the loop falls through to
        // error 70.
        if (playlist.id != id)
            continue;
        Body body;
        body.xml().writeStartElement(u"playlist"_s);
        writePlaylistAttributes(body.xml(), library, playlist);
        for (int song : playlist.songs)
            writeSong(body.xml(), u"entry"_s, library, song);
        body.xml().writeEndElement();
        return body.envelope();
    }
    return errorEnvelope(u"70"_s, u"Playlist not found"_s);
}

QByteArray song(const FakeLibrary &library, const QString &id)
{
    for (qsizetype i = 0; i < library.songs.size(); ++i) {
        if (library.songs[i].id != id)
            continue;
        Body body;
        writeSong(body.xml(), u"song"_s, library, int(i));
        body.xml().writeEndDocument(); // closes the empty element
        return body.envelope();
    }
    return errorEnvelope(u"70"_s, u"Song not found"_s);
}

QByteArray scanStatus(const FakeLibrary &library)
{
    // The count is the number of songs, so it changes when a test swaps in a library of another
    // size; a scan is never reported as running.
    return envelope("<scanStatus scanning=\"false\" count=\"" +
                    QByteArray::number(library.songs.size()) + "\"/>");
}

} // namespace FakeSubsonicReplies
