#include "fakesubsonicreplies.h"

#include <QBuffer>
#include <QDateTime>
#include <QXmlStreamWriter>

using namespace Qt::StringLiterals;

namespace {

constexpr int songsPerAlbum = 10;
constexpr int albumsPerArtist = 5;

// Mixed so that index groups and pinyin initials get exercised.
const QStringList artistStems = {u"Aurora Lane"_s,  u"Blue Harbour"_s, u"周杰伦"_s,
                                 u"Cinder & Ash"_s, u"陈奕迅"_s,       u"7th Avenue"_s};

QString isoTime(qint64 minutesAfter)
{
    const QDateTime base(QDate(2020, 1, 1), QTime(0, 0), Qt::UTC);
    return base.addSecs(minutesAfter * 60).toString(Qt::ISODate);
}

int intParam(const QUrlQuery &query, const QString &name, int fallback)
{
    bool ok = false;
    const int value = query.queryItemValue(name).toInt(&ok);
    return ok ? value : fallback;
}

class Writer {
public:
    Writer() : m_xml(&m_out) {}
    QXmlStreamWriter &xml() { return m_xml; }
    QByteArray body() const { return m_out; }

private:
    QByteArray m_out;
    QXmlStreamWriter m_xml;
};

void writeSong(QXmlStreamWriter &xml, const QString &element,
               const FakeSubsonicLibrary::SongEntry &song)
{
    xml.writeStartElement(element);
    xml.writeAttribute(u"id"_s, song.id);
    xml.writeAttribute(u"parent"_s, song.albumId);
    xml.writeAttribute(u"isDir"_s, u"false"_s);
    xml.writeAttribute(u"title"_s, song.title);
    xml.writeAttribute(u"album"_s, song.album);
    xml.writeAttribute(u"artist"_s, song.artist);
    xml.writeAttribute(u"track"_s, QString::number(song.track));
    xml.writeAttribute(u"year"_s, QString::number(song.year));
    xml.writeAttribute(u"coverArt"_s, song.albumId);
    xml.writeAttribute(u"size"_s, QString::number(song.size));
    xml.writeAttribute(u"contentType"_s, u"audio/mpeg"_s);
    xml.writeAttribute(u"suffix"_s, u"mp3"_s);
    xml.writeAttribute(u"duration"_s, QString::number(song.duration));
    xml.writeAttribute(u"bitRate"_s, u"320"_s);
    xml.writeAttribute(u"path"_s, song.path);
    xml.writeAttribute(u"isVideo"_s, u"false"_s);
    xml.writeAttribute(u"created"_s, song.created);
    if (!song.starred.isEmpty())
        xml.writeAttribute(u"starred"_s, song.starred);
    xml.writeAttribute(u"albumId"_s, song.albumId);
    xml.writeAttribute(u"artistId"_s, song.artistId);
    xml.writeAttribute(u"type"_s, u"music"_s);
    xml.writeEndElement();
}

} // namespace

FakeSubsonicLibrary::FakeSubsonicLibrary(int songCount)
{
    for (int i = 0; i < songCount; ++i) {
        const int albumIndex = i / songsPerAlbum;
        const int artistIndex = albumIndex / albumsPerArtist;
        if (albumIndex == m_albums.size()) {
            if (artistIndex == m_artists.size()) {
                const QString stem = artistStems.at(artistIndex % artistStems.size());
                m_artists.append({u"artist-%1"_s.arg(artistIndex + 1),
                                  u"%1 %2"_s.arg(stem).arg(artistIndex + 1), 0});
            }
            ArtistEntry &artist = m_artists.last();
            ++artist.albumCount;
            m_albums.append({u"album-%1"_s.arg(albumIndex + 1), u"Album %1"_s.arg(albumIndex + 1),
                             artist.name, artist.id, isoTime(albumIndex * songsPerAlbum),
                             2000 + albumIndex % 20, 0, 0});
        }
        AlbumEntry &album = m_albums.last();
        SongEntry song;
        song.id = u"song-%1"_s.arg(i + 1);
        song.title = u"Song %1"_s.arg(i + 1);
        song.album = album.name;
        song.albumId = album.id;
        song.artist = album.artist;
        song.artistId = album.artistId;
        song.track = i % songsPerAlbum + 1;
        song.year = album.year;
        song.duration = 150 + i % 120;
        song.size = 4'000'000 + qint64(i) * 1000;
        song.created = isoTime(i);
        song.starred = i % 7 == 0 ? isoTime(100'000 + i) : QString();
        song.path = u"%1/%2/%3 %4.mp3"_s.arg(song.artist, song.album)
                        .arg(song.track, 2, 10, QChar(u'0'))
                        .arg(song.title);
        ++album.songCount;
        album.duration += song.duration;
        m_songs.append(song);
    }
    if (songCount == 0)
        return;
    // Runs of songs, one of them longer than a page of playlist edits.
    const QList<std::pair<int, int>> runs = {{0, 25}, {5, 3}, {songCount / 2, 60}};
    for (qsizetype p = 0; p < runs.size(); ++p) {
        PlaylistEntry playlist;
        playlist.id = u"playlist-%1"_s.arg(p + 1);
        playlist.name = p == 1 ? u"夜晚 %1"_s.arg(p + 1) : u"Playlist %1"_s.arg(p + 1);
        playlist.owner = u"admin"_s;
        playlist.isPublic = p % 2 == 0;
        playlist.created = isoTime(200'000 + p);
        playlist.changed = isoTime(300'000 + p);
        for (int k = 0; k < runs[p].second; ++k)
            playlist.songs.append((runs[p].first + k) % songCount);
        m_playlists.append(playlist);
    }
}

QByteArray FakeSubsonicLibrary::envelope(const QByteArray &body, const QByteArray &extraAttributes)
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

QByteArray FakeSubsonicLibrary::errorEnvelope(const QString &code, const QString &message)
{
    Writer w;
    w.xml().writeStartElement(u"error"_s);
    w.xml().writeAttribute(u"code"_s, code);
    w.xml().writeAttribute(u"message"_s, message);
    w.xml().writeEndElement();
    QByteArray out = envelope(w.body());
    out.replace("status=\"ok\"", "status=\"failed\"");
    return out;
}

QByteArray FakeSubsonicLibrary::search2(const QUrlQuery &query) const
{
    const int offset = qMax(0, intParam(query, u"songOffset"_s, 0));
    const int count = qMax(0, intParam(query, u"songCount"_s, 20));
    Writer w;
    w.xml().writeStartElement(u"searchResult2"_s);
    for (int i = offset; i < m_songs.size() && i < qint64(offset) + count; ++i)
        writeSong(w.xml(), u"song"_s, m_songs[i]);
    w.xml().writeEndElement();
    return envelope(w.body());
}

QByteArray FakeSubsonicLibrary::albumList2(const QUrlQuery &query) const
{
    const int offset = qMax(0, intParam(query, u"offset"_s, 0));
    const int size = qMax(0, intParam(query, u"size"_s, 10));
    Writer w;
    w.xml().writeStartElement(u"albumList2"_s);
    for (int i = offset; i < m_albums.size() && i < qint64(offset) + size; ++i) {
        const AlbumEntry &album = m_albums[i];
        w.xml().writeStartElement(u"album"_s);
        w.xml().writeAttribute(u"id"_s, album.id);
        w.xml().writeAttribute(u"name"_s, album.name);
        w.xml().writeAttribute(u"coverArt"_s, u"al-"_s + album.id);
        w.xml().writeAttribute(u"songCount"_s, QString::number(album.songCount));
        w.xml().writeAttribute(u"created"_s, album.created);
        w.xml().writeAttribute(u"duration"_s, QString::number(album.duration));
        w.xml().writeAttribute(u"artist"_s, album.artist);
        w.xml().writeAttribute(u"artistId"_s, album.artistId);
        w.xml().writeAttribute(u"year"_s, QString::number(album.year));
        w.xml().writeEndElement();
    }
    w.xml().writeEndElement();
    return envelope(w.body());
}

QByteArray FakeSubsonicLibrary::indexes() const
{
    // Grouped as a server would; the client files artists by its own rule.
    QMap<QString, QList<const ArtistEntry *>> groups;
    for (const ArtistEntry &artist : m_artists) {
        const QChar first = artist.name.at(0).toUpper();
        groups[first >= u'A' && first <= u'Z' ? QString(first) : u"#"_s].append(&artist);
    }
    Writer w;
    w.xml().writeStartElement(u"indexes"_s);
    w.xml().writeAttribute(u"lastModified"_s, u"1709374530000"_s);
    w.xml().writeAttribute(u"ignoredArticles"_s, u"The El La Los Las Le Les"_s);
    w.xml().writeEmptyElement(u"shortcut"_s);
    w.xml().writeAttribute(u"id"_s, u"shortcut-1"_s);
    w.xml().writeAttribute(u"name"_s, u"Audio books"_s);
    for (auto it = groups.cbegin(); it != groups.cend(); ++it) {
        w.xml().writeStartElement(u"index"_s);
        w.xml().writeAttribute(u"name"_s, it.key());
        for (const ArtistEntry *artist : it.value()) {
            w.xml().writeEmptyElement(u"artist"_s);
            w.xml().writeAttribute(u"id"_s, artist->id);
            w.xml().writeAttribute(u"name"_s, artist->name);
            w.xml().writeAttribute(u"albumCount"_s, QString::number(artist->albumCount));
        }
        w.xml().writeEndElement();
    }
    w.xml().writeEndElement();
    return envelope(w.body());
}

namespace {
void writePlaylistAttributes(QXmlStreamWriter &xml, const FakeSubsonicLibrary::PlaylistEntry &p,
                             const QList<FakeSubsonicLibrary::SongEntry> &songs)
{
    int duration = 0;
    for (int index : p.songs)
        duration += songs[index].duration;
    xml.writeAttribute(u"id"_s, p.id);
    xml.writeAttribute(u"name"_s, p.name);
    xml.writeAttribute(u"owner"_s, p.owner);
    xml.writeAttribute(u"public"_s, p.isPublic ? u"true"_s : u"false"_s);
    xml.writeAttribute(u"songCount"_s, QString::number(p.songs.size()));
    xml.writeAttribute(u"duration"_s, QString::number(duration));
    xml.writeAttribute(u"created"_s, p.created);
    xml.writeAttribute(u"changed"_s, p.changed);
}
} // namespace

QByteArray FakeSubsonicLibrary::playlistsReply() const
{
    Writer w;
    w.xml().writeStartElement(u"playlists"_s);
    for (const PlaylistEntry &playlist : m_playlists) {
        w.xml().writeEmptyElement(u"playlist"_s);
        writePlaylistAttributes(w.xml(), playlist, m_songs);
    }
    w.xml().writeEndElement();
    return envelope(w.body());
}

QByteArray FakeSubsonicLibrary::playlist(const QUrlQuery &query) const
{
    const QString id = query.queryItemValue(u"id"_s, QUrl::FullyDecoded);
    for (const PlaylistEntry &playlist : m_playlists) {
        if (playlist.id != id)
            continue;
        Writer w;
        w.xml().writeStartElement(u"playlist"_s);
        writePlaylistAttributes(w.xml(), playlist, m_songs);
        for (int index : playlist.songs)
            writeSong(w.xml(), u"entry"_s, m_songs[index]);
        w.xml().writeEndElement();
        return envelope(w.body());
    }
    return errorEnvelope(u"70"_s, u"Playlist not found: "_s + id);
}

QByteArray FakeSubsonicLibrary::scanStatus() const
{
    return envelope("<scanStatus scanning=\"false\" count=\"" + QByteArray::number(m_songs.size()) +
                    "\"/>");
}
