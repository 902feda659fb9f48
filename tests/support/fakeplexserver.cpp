/*
 * Answers Plex requests from an in-memory library, for both the media server and the account
 * service that signs users in and lists servers. The library comes from XML fixtures or is
 * converted from a FakeLibrary, and is held as XML elements that go out almost unchanged. A
 * request to the media server passes the token check, then the failure hook, and then the path
 * matching in serve(). Ratings, plays and playlist edits change the stored elements, so later
 * replies show them. Each of the two services has a mutex that its request handlers and setters
 * share.
 */
#include "fakeplexserver.h"

#include "fakelibrary.h"
#include "fixtures.h"
#include "servers/plex/plexxml.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <QXmlStreamWriter>

using namespace Qt::StringLiterals;

namespace {

// Starts with a slash because it follows directly after the machine identifier in a playlist uri.
const QString kLibraryUri = u"/com.plexapp.plugins.library/library/metadata/"_s;

XmlElement makeElement(const QString &name, const QList<std::pair<QString, QString>> &attributes,
                       QList<XmlElement> children = {})
{
    XmlElement element;
    element.name = name;
    element.attributes = attributes;
    element.children = std::move(children);
    return element;
}

// Replaces the value in place when the name exists, and appends it otherwise. This keeps each name
// unique, which matters because XML does not allow the same attribute twice in one element.
void setAttribute(XmlElement &element, const QString &name, const QString &value)
{
    for (auto &[key, current] : element.attributes) {
        if (key == name) {
            current = value;
            return;
        }
    }
    element.attributes.append({name, value});
}

XmlElement fixtureElement(const QString &relativePath)
{
    return parsePlexXml(QString::fromUtf8(plexFixture(relativePath)));
}

// Writes the element and then its children, depth first, so the nesting is kept. Only names,
// attributes and children are written; the stream writer escapes special characters in the values.
void writeElement(QXmlStreamWriter &writer, const XmlElement &element)
{
    writer.writeStartElement(element.name);
    for (const auto &[name, value] : element.attributes)
        writer.writeAttribute(name, value);
    for (const XmlElement &child : element.children)
        writeElement(writer, child);
    writer.writeEndElement();
}

FakeResponse xmlReply(const XmlElement &root, int status = 200)
{
    return FakeResponse::xml(plexXmlDocument(root), status);
}

// Wraps items in the MediaContainer root. size counts the items in this reply, while totalSize and
// offset describe the whole list and are left out at the default of -1. The last 2 of 5 items give
// size 2, totalSize 5 and offset 3.
XmlElement container(QList<XmlElement> items, qsizetype totalSize = -1, qsizetype offset = 0)
{
    // The count must be read before the list is moved from in the return statement.
    QList<std::pair<QString, QString>> attributes{{u"size"_s, QString::number(items.size())}};
    if (totalSize >= 0) {
        attributes.append({u"totalSize"_s, QString::number(totalSize)});
        attributes.append({u"offset"_s, QString::number(offset)});
    }
    return makeElement(u"MediaContainer"_s, attributes, std::move(items));
}

// Returns the first item with that key, or null. The pointer leads into the list itself, so
// callers can edit the stored item, but it must not be used after items are added to or removed
// from the list.
XmlElement *findItem(QList<XmlElement> &items, const QString &ratingKey)
{
    for (XmlElement &item : items) {
        if (item.attribute(u"ratingKey") == ratingKey)
            return &item;
    }
    return nullptr;
}

// The items at "X-Plex-Container-Start" and "X-Plex-Container-Size"; the whole
// list when the request does not page.
FakeResponse page(const FakeRequest &request, const QList<XmlElement> &items)
{
    // A missing start means 0, and text that is not a number also reads as 0.
    const qsizetype start =
        request.queryValue(u"X-Plex-Container-Start"_s).value_or(u"0"_s).toLongLong();
    const auto sizeText = request.queryValue(u"X-Plex-Container-Size"_s);
    const qsizetype size = sizeText ? sizeText->toLongLong() : items.size();
    // Clamping the start first keeps items.size() - from at 0 or above, which the second clamp
    // needs as its upper bound. With 5 items, start 3 and size 10 give from 3 and count 2. A start
    // of 9 gives an empty page that still reports a totalSize of 5.
    const qsizetype from = std::clamp<qsizetype>(start, 0, items.size());
    const qsizetype count = std::clamp<qsizetype>(size, 0, items.size() - from);
    return xmlReply(container(items.mid(from, count), items.size(), from));
}

QStringList idsOfUri(const QString &uri, const QString &machineIdentifier)
{
    const QString prefix = u"server://"_s + machineIdentifier + kLibraryUri;
    if (!uri.startsWith(prefix))
        return {};
    const QString ids = uri.mid(prefix.size());
    return ids.isEmpty() ? QStringList() : ids.split(u',');
}

QString nowSeconds()
{
    return QString::number(QDateTime::currentSecsSinceEpoch());
}

} // namespace

// Reads a fixture below the plex folder. A missing file ends the whole test process through
// qFatal, so callers never have to handle an absent fixture.
QByteArray plexFixture(const QString &relativePath)
{
    QFile file(fixturePath(u"plex/"_s + relativePath));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing Plex fixture %s", qPrintable(relativePath));
    return file.readAll();
}

QByteArray plexXmlDocument(const XmlElement &root)
{
    QByteArray out;
    QXmlStreamWriter writer(&out);
    writer.writeStartDocument();
    writeElement(writer, root);
    writer.writeEndDocument();
    return out;
}

// Finds a port where nothing listens: port 0 lets the system pick a free one, which is noted and
// then released by closing the server. The number must be read before close(). The port is not
// held afterwards, so another program could still take it.
quint16 closedLoopbackPort()
{
    QTcpServer server;
    if (!server.listen(QHostAddress::LocalHost, 0))
        qFatal("cannot reserve a loopback port");
    const quint16 port = server.serverPort();
    server.close();
    return port;
}

// Loads the recorded lists. The children of each fixture's root become the items, and container()
// later wraps them in a new root with its own counts.
FakePlexLibrary FakePlexLibrary::fromFixtures()
{
    FakePlexLibrary library;
    library.root = fixtureElement(u"server/root.xml"_s);
    library.sections = fixtureElement(u"server/sections.xml"_s);
    library.musicSectionKey = u"3"_s;
    library.tracks = fixtureElement(u"server/tracks.xml"_s).children;
    library.albums = fixtureElement(u"server/albums.xml"_s).children;
    library.artists = fixtureElement(u"server/artists.xml"_s).children;
    library.playlists = fixtureElement(u"server/playlists.xml"_s).children;
    // Entries are kept apart from the playlist elements and joined by ratingKey, so these keys
    // have to match the playlists fixture. The second playlist is deliberately present with no
    // entries.
    library.playlistEntries.insert(u"5001"_s, {u"2001"_s, u"2003"_s});
    library.playlistEntries.insert(u"5002"_s, {});
    // The override answers a metadata request for this key ahead of the lists. fromLibrary() fills
    // neither overrides nor lyric streams.
    library.metadataOverrides.insert(u"900"_s, fixtureElement(u"server/metadata-900.xml"_s));
    library.lyricStreams.insert(u"4100"_s, fixtureElement(u"server/lyrics-4100.xml"_s));
    return library;
}

// Converts a generated library to Plex elements. The root and the sections still come from the
// fixtures, so the section key and machine identifier are the same as in fromFixtures(). The ids
// of the source become the rating keys, which is how tracks, albums, artists and playlist entries
// refer to each other.
FakePlexLibrary FakePlexLibrary::fromLibrary(const FakeLibrary &source)
{
    FakePlexLibrary library;
    library.root = fixtureElement(u"server/root.xml"_s);
    library.sections = fixtureElement(u"server/sections.xml"_s);
    library.musicSectionKey = u"3"_s;
    // Plex attributes hold times as seconds since 1970, written as text.
    auto seconds = [](const QDateTime &time) { return QString::number(time.toSecsSinceEpoch()); };
    // Attributes without a value are left out; a favourite is rated 10.
    const auto favourite = [&seconds](QList<std::pair<QString, QString>> &attributes,
                                      const QDateTime &ratedAt) {
        attributes.append({u"userRating"_s, u"10"_s});
        attributes.append({u"lastRatedAt"_s, seconds(ratedAt)});
    };
    for (const FakeArtist &artist : source.artists) {
        QList<std::pair<QString, QString>> attributes{
            {u"ratingKey"_s, artist.id}, {u"type"_s, u"artist"_s}, {u"title"_s, artist.name}};
        if (artist.starred)
            favourite(attributes, QDateTime(QDate(2024, 2, 1), QTime(10, 0), Qt::UTC));
        library.artists.append(makeElement(u"Directory"_s, attributes));
    }
    for (const FakeAlbum &album : source.albums) {
        // The source links records by position, while Plex links them by key and also repeats the
        // parent's title, so the artist is looked up to fill both attributes.
        const FakeArtist &artist = source.artists.at(album.artist);
        QList<std::pair<QString, QString>> attributes{
            {u"ratingKey"_s, album.id},
            {u"parentRatingKey"_s, artist.id},
            {u"type"_s, u"album"_s},
            {u"title"_s, album.title},
            {u"parentTitle"_s, artist.name},
            {u"year"_s, QString::number(album.year)},
            {u"thumb"_s, u"/library/metadata/%1/thumb/1"_s.arg(album.id)},
            {u"leafCount"_s, QString::number(album.songs.size())},
            {u"addedAt"_s, seconds(album.created)}};
        if (album.starred)
            favourite(attributes, album.created.addDays(3));
        library.albums.append(makeElement(u"Directory"_s, attributes));
    }
    for (const FakeSong &song : source.songs) {
        const FakeAlbum &album = source.albums.at(song.album);
        const FakeArtist &artist = source.artists.at(song.artist);
        // Builds from the inside out, since each element takes its finished children: Stream in
        // Part, Part in Media and Media in Track. The part key carries the song id and suffix, and
        // the stream id is the song id with a 9 in front.
        XmlElement part = makeElement(
            u"Part"_s,
            {{u"key"_s, u"/library/parts/%1/1600000000/file.%2"_s.arg(song.id, song.suffix)},
             {u"file"_s, u"/music/%1/%2.%3"_s.arg(album.title, song.title, song.suffix)},
             {u"size"_s, QString::number(source.audioSize())}},
            {makeElement(u"Stream"_s, {{u"id"_s, u"9"_s + song.id}, {u"streamType"_s, u"2"_s}})});
        XmlElement media = makeElement(
            u"Media"_s,
            {{u"bitrate"_s, QString::number(song.bitRate)}, {u"container"_s, song.suffix}},
            {std::move(part)});
        // The track repeats the keys and titles of its album and artist as parent and grandparent;
        // serve() filters on grandparentRatingKey. The duration is in milliseconds, so 180 seconds
        // become 180000.
        QList<std::pair<QString, QString>> attributes{
            {u"ratingKey"_s, song.id},
            {u"parentRatingKey"_s, album.id},
            {u"grandparentRatingKey"_s, artist.id},
            {u"type"_s, u"track"_s},
            {u"title"_s, song.title},
            {u"parentTitle"_s, album.title},
            {u"grandparentTitle"_s, artist.name},
            {u"index"_s, QString::number(song.track)},
            {u"parentIndex"_s, QString::number(song.disc)},
            {u"parentYear"_s, QString::number(album.year)},
            {u"parentThumb"_s, u"/library/metadata/%1/thumb/1"_s.arg(album.id)},
            {u"duration"_s, QString::number(qint64(song.durationSeconds) * 1000)},
            {u"addedAt"_s, seconds(song.created)}};
        if (song.starred)
            favourite(attributes, song.created);
        // Both play attributes are written together or not at all. A track never played has no
        // viewCount, which the scrobble branch of serve() reads as 0.
        if (song.playCount > 0) {
            attributes.append({u"viewCount"_s, QString::number(song.playCount)});
            attributes.append({u"lastViewedAt"_s, seconds(song.created.addDays(10))});
        }
        library.tracks.append(makeElement(u"Track"_s, attributes, {std::move(media)}));
    }
    for (const FakePlaylist &playlist : source.playlists) {
        library.playlists.append(makeElement(u"Playlist"_s, {{u"ratingKey"_s, playlist.id},
                                                             {u"type"_s, u"playlist"_s},
                                                             {u"title"_s, playlist.name},
                                                             {u"playlistType"_s, u"audio"_s},
                                                             {u"smart"_s, u"0"_s}}));
        // Positions in source.songs are turned into ids here, in playlist order and with repeats
        // kept.
        QStringList entries;
        for (int index : playlist.songs)
            entries.append(source.songs.at(index).id);
        library.playlistEntries.insert(playlist.id, entries);
    }
    return library;
}

// Runs on an HTTP server of its own. Members are initialised in the order they are declared, so
// m_owned must stay declared before m_http, which takes its pointer from it.
FakePlexServer::FakePlexServer(FakePlexLibrary library)
    : m_library(std::move(library)), m_owned(std::make_unique<FakeHttpServer>()),
      m_http(m_owned.get())
{
    m_http->setFallback([this](const FakeRequest &request) { return handle(request); });
}

// Attaches to a server owned by someone else and leaves m_owned empty. The fallback captures this,
// so the object has to stay at its address for as long as that server may pass requests to it.
FakePlexServer::FakePlexServer(FakeHttpServer &server, FakePlexLibrary library)
    : m_library(std::move(library)), m_http(&server)
{
    m_http->setFallback([this](const FakeRequest &request) { return handle(request); });
}

// Makes matching requests fail with the given status until another predicate is set; an empty
// function turns this off. The predicate is called with the mutex held.
void FakePlexServer::failWhen(std::function<bool(const FakeRequest &)> matches, int status)
{
    std::lock_guard lock(m_mutex);
    m_failWhen = std::move(matches);
    m_failStatus = status;
}

// Returns a copy taken under the lock, so a caller can inspect one consistent state while requests
// go on changing the original.
FakePlexLibrary FakePlexServer::library() const
{
    std::lock_guard lock(m_mutex);
    return m_library;
}

void FakePlexServer::replaceLibrary(FakePlexLibrary library)
{
    std::lock_guard lock(m_mutex);
    m_library = std::move(library);
}

// Entry point for each request. The lock is held until the reply is built, so requests are served
// one at a time and serve() relies on it without locking again.
FakeResponse FakePlexServer::handle(const FakeRequest &request)
{
    std::lock_guard lock(m_mutex);
    // The header wins over the query parameter, which is used only when the header is absent; a
    // wrong header is not rescued by a correct query value. With neither, the token is empty.
    const QString token = request.header(u"X-Plex-Token"_s)
                              .value_or(request.queryValue(u"X-Plex-Token"_s).value_or(QString()));
    if (token != QStringView(kToken))
        return FakeResponse::text("<html><body>401 Unauthorized</body></html>", 401);
    // Comes after the token check, so a request with a wrong token gets 401 and never reaches the
    // predicate. A failed request also leaves the library untouched, because serve() is not
    // called.
    if (m_failWhen && m_failWhen(request))
        return FakeResponse::text("failure on request", m_failStatus);
    return serve(request);
}

// Matches method and path from top to bottom and returns at the first hit; what matches nothing
// ends in the 404 at the bottom. Must be called with m_mutex held, since it reads and edits
// m_library.
FakeResponse FakePlexServer::serve(const FakeRequest &request)
{
    const QString &method = request.method;
    // Empty parts are skipped, so "/" gives an empty list and "/playlists/" equals "/playlists".
    // The helper below returns an empty string past the end, which lets the conditions test any
    // position without checking the length.
    const QStringList path = request.path.split(u'/', Qt::SkipEmptyParts);
    auto at = [&path](qsizetype i) { return i < path.size() ? path[i] : QString(); };
    FakePlexLibrary &lib = m_library;

    if (method == u"GET"_s && path.isEmpty())
        return xmlReply(lib.root);
    if (method == u"GET"_s && path == QStringList{u"library"_s, u"sections"_s})
        return xmlReply(lib.sections);
    if (method == u"GET"_s && at(0) == u"library"_s && at(1) == u"sections"_s &&
        at(3) == u"all"_s) {
        // Other sections exist in the listing but hold no items here, so they answer with an empty
        // page and not an error.
        if (at(2) != lib.musicSectionKey)
            return page(request, {});
        // Type 9 lists albums and type 8 artists; any other value, or none, lists tracks. The
        // artist and rating filters apply to tracks only.
        const QString type = request.queryValue(u"type"_s).value_or(QString());
        if (type == u"9"_s)
            return page(request, lib.albums);
        if (type == u"8"_s)
            return page(request, lib.artists);
        QList<XmlElement> tracks;
        const auto artist = request.queryValue(u"artist.id"_s);
        const auto rating = request.queryValue(u"userRating"_s);
        for (const XmlElement &track : std::as_const(lib.tracks)) {
            if (artist && track.attribute(u"grandparentRatingKey") != *artist)
                continue;
            // Ratings are compared as numbers, so "10" matches "10.0". A track without a rating
            // reads as 0 and is therefore found by userRating=0.
            if (rating &&
                track.attribute(u"userRating").value_or(QString()).toDouble() != rating->toDouble())
                continue;
            tracks.append(track);
        }
        // Paging comes after filtering, so totalSize counts the matching tracks only.
        return page(request, tracks);
    }
    if (method == u"GET"_s && at(0) == u"library"_s && at(1) == u"metadata"_s && path.size() == 3) {
        // An override replaces the whole reply, container included, even if the key is also in one
        // of the lists.
        if (lib.metadataOverrides.contains(at(2)))
            return xmlReply(lib.metadataOverrides.value(at(2)));
        for (QList<XmlElement> *items : {&lib.tracks, &lib.albums, &lib.artists}) {
            if (const XmlElement *item = findItem(*items, at(2)))
                return xmlReply(container({*item}));
        }
        return FakeResponse::text("not found", 404);
    }
    if (method == u"GET"_s && at(0) == u"library"_s && at(1) == u"streams"_s) {
        if (!lib.lyricStreams.contains(at(2)))
            return FakeResponse::text("not found", 404);
        return xmlReply(lib.lyricStreams.value(at(2)));
    }
    // Sets the rating on the stored item, whether track, album or artist. A missing rating
    // parameter is taken as "0", and a rating of 0 stays as an attribute instead of being removed.
    if (at(0) == u":"_s && at(1) == u"rate"_s && method == u"PUT"_s) {
        const QString key = request.queryValue(u"key"_s).value_or(QString());
        for (QList<XmlElement> *items : {&lib.tracks, &lib.albums, &lib.artists}) {
            if (XmlElement *item = findItem(*items, key)) {
                setAttribute(*item, u"userRating"_s,
                             request.queryValue(u"rating"_s).value_or(u"0"_s));
                setAttribute(*item, u"lastRatedAt"_s, nowSeconds());
                return FakeResponse::text({});
            }
        }
        return FakeResponse::text("not found", 404);
    }
    // Counts one more play: a viewCount of 4 becomes 5, and a missing one becomes 1. Only tracks
    // are searched, so an album or artist key gives 404.
    if (at(0) == u":"_s && at(1) == u"scrobble"_s && method == u"GET"_s) {
        XmlElement *track = findItem(lib.tracks, request.queryValue(u"key"_s).value_or(QString()));
        if (!track)
            return FakeResponse::text("not found", 404);
        const int views = track->attribute(u"viewCount").value_or(u"0"_s).toInt();
        setAttribute(*track, u"viewCount"_s, QString::number(views + 1));
        setAttribute(*track, u"lastViewedAt"_s, nowSeconds());
        return FakeResponse::text({});
    }
    if (at(0) == u"playlists"_s) {
        const QString id = at(1);
        const QString machine = plexText(lib.root, u"machineIdentifier");
        // Looks the playlist up once for all branches below. An unknown id ends in 404 here, so
        // any branch that requires an id can use the pointer without a null check.
        XmlElement *playlist = id.isEmpty() ? nullptr : findItem(lib.playlists, id);
        if (!id.isEmpty() && !playlist)
            return FakeResponse::text("not found", 404);
        if (method == u"GET"_s && id.isEmpty()) {
            QList<XmlElement> items;
            // Each item is copied on purpose: leafCount is worked out from the entries and set on
            // the copy, so the stored playlist does not keep a count that would go stale.
            for (XmlElement item : std::as_const(lib.playlists)) {
                const QString key = plexText(item, u"ratingKey");
                setAttribute(item, u"leafCount"_s,
                             QString::number(lib.playlistEntries.value(key).size()));
                items.append(item);
            }
            return xmlReply(container(items));
        }
        if (method == u"GET"_s && at(2) == u"items"_s) {
            QList<XmlElement> items;
            // Keeps entry order and repeats, and skips keys that match no track. The reply can
            // then be shorter than the leafCount in the playlist listing.
            for (const QString &key : lib.playlistEntries.value(id)) {
                if (const XmlElement *track = findItem(lib.tracks, key))
                    items.append(*track);
            }
            return xmlReply(container(items));
        }
        if (method == u"POST"_s && id.isEmpty()) {
            const QString uri = request.queryValue(u"uri"_s).value_or(QString());
            // Only the prefix is checked, so a uri without ids creates an empty playlist. Testing
            // the result of idsOfUri() instead would refuse that case too.
            if (!uri.startsWith(u"server://"_s + machine + kLibraryUri))
                return FakeResponse::text("bad uri", 400);
            const QString newId = QString::number(m_nextPlaylistId++);
            XmlElement created = makeElement(
                u"Playlist"_s, {{u"ratingKey"_s, newId},
                                {u"type"_s, u"playlist"_s},
                                {u"title"_s, request.queryValue(u"title"_s).value_or(QString())},
                                {u"playlistType"_s, u"audio"_s},
                                {u"smart"_s, u"0"_s},
                                {u"leafCount"_s, u"0"_s},
                                {u"addedAt"_s, nowSeconds()},
                                {u"updatedAt"_s, nowSeconds()}});
            // The element and its entries must be added together under the same key, since later
            // requests find the playlist by one and its tracks by the other.
            lib.playlists.append(created);
            lib.playlistEntries.insert(newId, idsOfUri(uri, machine));
            return xmlReply(container({created}));
        }
        if (method == u"PUT"_s && at(2) == u"items"_s) {
            const QStringList ids =
                idsOfUri(request.queryValue(u"uri"_s).value_or(QString()), machine);
            // Here an empty list is refused, unlike on creation: both a foreign uri and one
            // without ids give 400.
            if (ids.isEmpty())
                return FakeResponse::text("bad uri", 400);
            // Appends at the end without looking for duplicates or checking that the tracks exist.
            lib.playlistEntries[id] += ids;
            return xmlReply(container({*playlist}));
        }
        if (method == u"PUT"_s && path.size() == 2) {
            if (const auto title = request.queryValue(u"title"_s))
                setAttribute(*playlist, u"title"_s, *title);
            return FakeResponse::text({});
        }
        if (method == u"DELETE"_s && at(2) == u"items"_s && path.size() == 4) {
            // The last path part is a track's ratingKey. removeOne() takes out the first match
            // only, so a track listed twice stays in once; no match gives 404.
            if (!lib.playlistEntries[id].removeOne(at(3)))
                return FakeResponse::text("not found", 404);
            return xmlReply(container({*playlist}));
        }
        if (method == u"DELETE"_s && path.size() == 2) {
            // The playlist pointer must not be used from here on, since its element is gone. id is
            // a copy taken from the path, so it stays valid for removing the entries.
            lib.playlists.removeIf(
                [&id](const XmlElement &item) { return item.attribute(u"ratingKey") == id; });
            lib.playlistEntries.remove(id);
            return FakeResponse::text({});
        }
    }
    // Media the player and the image loader fetch without headers.
    if (method == u"GET"_s && at(0) == u"library"_s && at(1) == u"parts"_s)
        return FakeResponse::bytes(QByteArray("ID3-original-file"), "audio/mpeg");
    // The body differs from that of the original file above, so a caller can tell which of the two
    // routes it reached.
    if (method == u"GET"_s && request.path == u"/music/:/transcode/universal/start"_s)
        return FakeResponse::bytes(QByteArray("ID3-transcoded"), "audio/mpeg");
    if (method == u"GET"_s && request.path == u"/photo/:/transcode"_s)
        return FakeResponse::bytes(QByteArray("\x89PNG-cover"), "image/png");
    return FakeResponse::text("not found", 404);
}

// Uses the built-in test login and an HTTP server of its own. serverPort is the port of the media
// server that the resources reply will point to.
FakePlexAccountService::FakePlexAccountService(quint16 serverPort)
    : m_account{QString::fromUtf16(kUsername), QString::fromUtf16(kPassword)},
      m_serverPort(serverPort), m_closedPort(closedLoopbackPort()),
      m_owned(std::make_unique<FakeHttpServer>()), m_http(m_owned.get())
{
    addRoutes();
}

// Shares a server owned by the caller and takes the login from outside. The routes capture this,
// so the object must stay in place while that server may call them.
FakePlexAccountService::FakePlexAccountService(FakeHttpServer &server, quint16 serverPort,
                                               const FakeAccount &account)
    : m_account(account), m_serverPort(serverPort), m_closedPort(closedLoopbackPort()),
      m_http(&server)
{
    addRoutes();
}

void FakePlexAccountService::addRoutes()
{
    m_http->route(u"POST"_s, u"/api/v2/users/signin"_s,
                  [this](const FakeRequest &request) { return signIn(request); });
    m_http->route(u"GET"_s, u"/api/v2/resources"_s,
                  [this](const FakeRequest &request) { return resources(request); });
}

void FakePlexAccountService::setRequiresVerificationCode(bool required)
{
    std::lock_guard lock(m_mutex);
    m_requiresCode = required;
}

// The name is relative to the account fixtures and is not checked here; a wrong one ends the
// process at the next resources request.
void FakePlexAccountService::setResourcesFixture(const QString &name)
{
    std::lock_guard lock(m_mutex);
    m_resourcesFixture = name;
}

void FakePlexAccountService::setOtherServerPort(quint16 port)
{
    std::lock_guard lock(m_mutex);
    m_otherServerPort = port;
}

// Checks login and password before the code, so the verification reply is given only to a caller
// with the right password. Both refusals have status 401 and differ only in the body. A body that
// is not JSON reads as empty fields.
FakeResponse FakePlexAccountService::signIn(const FakeRequest &request)
{
    std::lock_guard lock(m_mutex);
    const QJsonObject form = QJsonDocument::fromJson(request.body).object();
    if (form.value(u"login"_s).toString() != m_account.username ||
        form.value(u"password"_s).toString() != m_account.password)
        return FakeResponse::xml(plexFixture(u"account/signin-refused.xml"_s), 401);
    if (m_requiresCode &&
        form.value(u"verificationCode"_s).toString() != QStringView(kVerificationCode))
        return FakeResponse::xml(plexFixture(u"account/signin-verification-required.xml"_s), 401);
    return FakeResponse::xml(plexFixture(u"account/signin.xml"_s), 201);
}

// Accepts the token in the header only, and it must be the one the media server expects, so one
// sign-in serves both.
FakeResponse FakePlexAccountService::resources(const FakeRequest &request)
{
    std::lock_guard lock(m_mutex);
    if (request.header(u"X-Plex-Token"_s) != QString::fromUtf16(FakePlexServer::kToken))
        return FakeResponse::xml(plexFixture(u"account/signin-refused.xml"_s), 401);
    QByteArray body = plexFixture(u"account/"_s + m_resourcesFixture);
    // The fixture holds placeholders because ports are known only at run time. The closed port
    // gives the list an address where nothing was listening when it was picked, for trying a
    // connection that fails.
    body.replace("{{serverPort}}", QByteArray::number(m_serverPort));
    body.replace("{{otherServerPort}}", QByteArray::number(m_otherServerPort));
    body.replace("{{closedPort}}", QByteArray::number(m_closedPort));
    return FakeResponse::xml(body);
}

// Puts both services on one HTTP server: the account service registers its two routes, and the
// media server is set as the fallback.
void installFakePlex(FakeHttpServer &server, const FakeLibrary &library, const FakeAccount &account)
{
    // The runner serves until the process ends; so do these.
    static std::vector<std::unique_ptr<FakePlexServer>> media;
    static std::vector<std::unique_ptr<FakePlexAccountService>> accounts;
    // The vectors hold pointers, so growing them does not move the objects whose addresses the
    // handlers have captured.
    media.push_back(
        std::make_unique<FakePlexServer>(server, FakePlexLibrary::fromLibrary(library)));
    // Passing the shared server's own port makes the resources reply lead back to the same server,
    // so its port has to be final before this call.
    accounts.push_back(std::make_unique<FakePlexAccountService>(server, server.port(), account));
}
