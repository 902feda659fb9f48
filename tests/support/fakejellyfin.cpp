/*
 * Answers a music client's HTTP requests from a JSON library held in memory, so that what one
 * request writes shows in later replies. Requests enter through answer(), which takes the mutex,
 * lets the sign-in and the ping through, checks the token and then picks a handler by method and
 * path segments. The handlers look items up with find() or listOf(), change them in place and wrap
 * the result with jsonReply() or listReply(). The private handlers and lookups take no lock
 * themselves: the mutex is not recursive, so they rely on the caller holding it and must not call
 * the public getters. The library has to be loaded before requests arrive.
 */
#include "fakejellyfin.h"

#include <QDateTime>
#include <QFile>
#include <QJsonDocument>
#include <QMutexLocker>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace {

QByteArray toJson(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// The servers read query keys without regard to case.
std::optional<QString> param(const FakeRequest &request, const QString &name)
{
    // The first match wins when a key is repeated. A key sent with an empty value still counts as
    // present, which is why the result is optional and not a plain string.
    for (const auto &[key, value] : request.query) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return std::nullopt;
}

// Every value of a list parameter, whether sent repeated or comma-joined.
QStringList listParam(const FakeRequest &request, const QString &name)
{
    // "Ids=1,2&ids=3" gives 1, 2, 3: keys match in any case, order is kept and empty pieces are
    // skipped.
    QStringList out;
    for (const auto &[key, value] : request.query) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            out += value.split(u',', Qt::SkipEmptyParts);
    }
    return out;
}

FakeResponse status(int code)
{
    FakeResponse response = FakeResponse::text(QByteArray(), code);
    return response;
}

FakeResponse jsonReply(const QJsonObject &object)
{
    return FakeResponse::json(toJson(object));
}

// Keys the servers send in list replies only when "Fields" asks for them.
const QStringList optionalFields = {u"MediaSources"_s, u"DateCreated"_s, u"SortName"_s,
                                    u"ChildCount"_s};

} // namespace

FakeJellyfin::FakeJellyfin(MusicServerType kind)
    : m_kind(kind), m_ownServer(std::make_unique<FakeHttpServer>())
{
    // Set in the body and not in the initialiser list: m_http is declared before m_ownServer, so
    // it is initialised first and would read a pointer that does not exist yet.
    m_http = m_ownServer.get();
    // Loaded before the route exists, so no request can be answered from an empty library.
    loadFixtures();
    m_http->route(QString(), u"/*"_s,
                  [this](const FakeRequest &request) { return answer(request); });
}

FakeJellyfin::FakeJellyfin(MusicServerType kind, FakeHttpServer &server, const FakeLibrary &library,
                           const FakeAccount &account)
    : m_kind(kind), m_http(&server)
{
    // The fixtures come first even here. serveLibrary() replaces the music only, so the system
    // info, the tasks, the views and the sign-in reply stay those of the fixtures, and Emby
    // playlists take their parent from the fixture's views.
    loadFixtures();
    serveLibrary(library);
    setAccount(account.username, account.password);
    // The sign-in reply still names the fixture's user, so the name is changed to match the
    // account; the user id stays the fixture's. toObject() gives a copy, which has to be stored
    // back.
    QJsonObject user = m_library.authReply[u"User"_s].toObject();
    user[u"Name"_s] = account.username;
    m_library.authReply[u"User"_s] = user;
}

FakeJellyfin::~FakeJellyfin()
{
    // Stops the server while the members its route uses are still there. A server passed in by the
    // caller is left running.
    if (m_ownServer)
        m_ownServer->stop();
}

FakeKindInstaller fakeJellyfinInstaller(MusicServerType kind)
{
    return [kind](FakeHttpServer &server, const FakeLibrary &library, const FakeAccount &account) {
        // The route keeps the fake alive as long as the server keeps its routes.
        auto fake = std::make_shared<FakeJellyfin>(kind, server, library, account);
        // The lambda holds a shared pointer, so the fake lives on after the installer returns and
        // goes when the last copy of the route goes.
        server.route(QString(), u"/*"_s,
                     [fake](const FakeRequest &request) { return fake->answer(request); });
    };
}

void FakeJellyfin::setAccount(const QString &username, const QString &password)
{
    QMutexLocker lock(&m_mutex);
    m_username = username;
    m_password = password;
}

QString FakeJellyfin::username() const
{
    QMutexLocker lock(&m_mutex);
    return m_username;
}

QString FakeJellyfin::password() const
{
    QMutexLocker lock(&m_mutex);
    return m_password;
}

QString FakeJellyfin::userId() const
{
    QMutexLocker lock(&m_mutex);
    // Read from the sign-in reply, so it is the same id that answer() expects after "/Users/".
    return m_library.authReply[u"User"_s][u"Id"_s].toString();
}

void FakeJellyfin::setNextToken(std::optional<QString> token)
{
    QMutexLocker lock(&m_mutex);
    // Two levels of optional tell "no override" (outer empty) from "send no token" (outer set,
    // inner empty). emplace() sets the outer one in both cases.
    m_tokenOverride.emplace(std::move(token));
}

void FakeJellyfin::revokeTokens()
{
    QMutexLocker lock(&m_mutex);
    // m_issued is kept, so numbering goes on. After one sign-in and a revocation the next token
    // ends in "-2" and does not bring the revoked one back.
    m_validTokens.clear();
}

QStringList FakeJellyfin::issuedTokens() const
{
    QMutexLocker lock(&m_mutex);
    return m_issued;
}

QList<QJsonObject> FakeJellyfin::songs() const
{
    QMutexLocker lock(&m_mutex);
    // The copy is made under the lock. Qt containers share data until one side writes, so later
    // requests do not change a list the caller already holds.
    return m_library.songs;
}

QList<QJsonObject> FakeJellyfin::albums() const
{
    QMutexLocker lock(&m_mutex);
    return m_library.albums;
}

QList<QJsonObject> FakeJellyfin::artists() const
{
    QMutexLocker lock(&m_mutex);
    return m_library.artists;
}

QList<QJsonObject> FakeJellyfin::playlists() const
{
    QMutexLocker lock(&m_mutex);
    return m_library.playlists;
}

std::optional<QJsonObject> FakeJellyfin::item(const QString &id) const
{
    QMutexLocker lock(&m_mutex);
    // find() is not const because handlers write through its pointer. Here the object is only
    // copied out, before the lock is released.
    if (QJsonObject *found = const_cast<FakeJellyfin *>(this)->find(id))
        return *found;
    return std::nullopt;
}

QList<QJsonObject> FakeJellyfin::playlistEntries(const QString &playlistId) const
{
    QMutexLocker lock(&m_mutex);
    // An unknown playlist gives an empty list, just like a playlist without entries.
    return m_library.entries.value(playlistId);
}

bool FakeJellyfin::authorised(const FakeRequest &request) const
{
    // Captures what stands between the quotes, so Token="abc" gives abc. Being static, the pattern
    // is compiled once.
    static const QRegularExpression tokenPart(uR"re(Token="([^"]*)")re"_s);
    const QString header = request.header(u"authorization"_s).value_or(QString());
    // The scheme is matched with its case and the blank after it. A missing header becomes an
    // empty string and is refused here too.
    if (!header.startsWith(u"MediaBrowser "_s))
        return false;
    const QRegularExpressionMatch match = tokenPart.match(header);
    return match.hasMatch() && m_validTokens.contains(match.captured(1));
}

// Searches songs, albums, artists, then playlists, and gives the first item with this id, or null.
// The pointer goes into the library's own list: use it only under the lock and before anything is
// added to or removed from that list.
QJsonObject *FakeJellyfin::find(const QString &id)
{
    for (QList<QJsonObject> *list :
         {&m_library.songs, &m_library.albums, &m_library.artists, &m_library.playlists}) {
        for (QJsonObject &object : *list) {
            if (object[u"Id"_s].toString() == id)
                return &object;
        }
    }
    return nullptr;
}

// Searches in the same order as find(), but gives the list holding the item, which is what a
// removal needs.
QList<QJsonObject> *FakeJellyfin::listOf(const QString &id)
{
    for (QList<QJsonObject> *list :
         {&m_library.songs, &m_library.albums, &m_library.artists, &m_library.playlists}) {
        for (const QJsonObject &object : *list) {
            if (object[u"Id"_s].toString() == id)
                return list;
        }
    }
    return nullptr;
}

QString FakeJellyfin::newId()
{
    // Playlists and playlist entries draw on one counter, so their new ids never collide with each
    // other. On Emby the first is 70001 and the second 70002; on Jellyfin they end in 0001 and
    // 0002.
    ++m_counter;
    if (m_kind == MusicServerType::emby)
        return QString::number(70000 + m_counter);
    return u"abcdef0000000000000000000000"_s + QString::number(m_counter).rightJustified(4, u'0');
}

FakeResponse FakeJellyfin::answer(const FakeRequest &request)
{
    // Held for the whole request, so a handler's lookup and its write are one step for other
    // threads.
    QMutexLocker lock(&m_mutex);
    const QStringList parts = request.path.split(u'/', Qt::SkipEmptyParts);
    const QString &method = request.method;
    // value() gives an empty string past the end, so a segment can be compared without checking
    // the length first.
    const auto at = [&](qsizetype i) { return parts.value(i); };
    const qsizetype n = parts.size();

    // The sign-in and the ping stand before the token check, because a client has no token until
    // it has signed in.
    if (method == u"POST"_s && request.path == u"/Users/AuthenticateByName"_s)
        return authenticate(request);
    if (method == u"GET"_s && request.path == u"/System/Ping"_s) {
        if (m_kind == MusicServerType::emby)
            return FakeResponse::text("Emby Server");
        return FakeResponse::json("\"Jellyfin Server\"");
    }
    if (!authorised(request))
        return status(401);

    if (method == u"GET"_s && n == 3 && at(0) == u"Audio"_s && at(2) == u"stream"_s) {
        // Only a generated library has audio; with the fixtures' library a stream request gets
        // 404. The song's position in m_generated selects its audio, so a song deleted from the
        // library can still be streamed.
        if (m_generated) {
            for (qsizetype i = 0; i < m_generated->songs.size(); ++i) {
                if (m_generated->songs.at(i).id == at(1))
                    return FakeResponse::bytes(m_generated->audioFor(int(i)), "audio/wav");
            }
        }
        return status(404);
    }

    // Read directly, because userId() would lock the mutex a second time and hang.
    const QString uid = m_library.authReply[u"User"_s][u"Id"_s].toString();
    if (method == u"GET"_s && request.path == u"/System/Info"_s)
        return jsonReply(m_library.systemInfo);
    if (method == u"GET"_s && request.path == u"/ScheduledTasks"_s)
        return FakeResponse::json(
            QJsonDocument(m_library.scheduledTasks).toJson(QJsonDocument::Compact));

    if (at(0) == u"Users"_s && n >= 2) {
        // Paths under "/Users/" work only for the signed-in user's id; another id gets 404, not
        // 403.
        if (at(1) != uid)
            return status(404);
        if (method == u"GET"_s && n == 3 && at(2) == u"Items"_s)
            return userItems(request);
        if (method == u"GET"_s && n == 4 && at(2) == u"Items"_s) {
            // A single item comes with every field, the artist's biography included.
            if (at(3) == m_library.artistDetail[u"Id"_s].toString())
                return jsonReply(m_library.artistDetail);
            if (const QJsonObject *found = find(at(3)))
                return jsonReply(*found);
            return status(404);
        }
        if (method == u"GET"_s && n == 3 && at(2) == u"Views"_s && !m_library.views.isEmpty())
            return jsonReply(m_library.views);
        if (n == 4 && at(2) == u"FavoriteItems"_s && (method == u"POST"_s || method == u"DELETE"_s))
            return setFavourite(at(3), method == u"POST"_s);
        if (n == 4 && at(2) == u"PlayedItems"_s && method == u"POST"_s)
            return markPlayed(request, at(3));
        return status(404);
    }

    if (method == u"GET"_s && request.path == u"/Artists"_s)
        return listReply(m_library.artists, request, false);
    if (method == u"GET"_s && n == 3 && at(0) == u"Artists"_s && at(2) == u"Similar"_s) {
        if (!find(at(1)))
            return status(404);
        QList<QJsonObject> similar = m_library.similarArtists;
        // The count in this reply is taken after the cut: with five similar artists and limit=3 it
        // says 3. listReply() counts before paging.
        if (const auto limit = param(request, u"limit"_s))
            similar = similar.mid(0, limit->toInt());
        QJsonArray items;
        for (const QJsonObject &artist : similar)
            items.append(artist);
        return jsonReply({{u"Items"_s, items}, {u"TotalRecordCount"_s, items.size()}});
    }
    if (method == u"GET"_s && n == 3 && at(0) == u"Items"_s && at(2) == u"Similar"_s) {
        if (!find(at(1)))
            return status(404);
        // The "similar" songs are simply the other songs in library order. The list is cut to
        // Limit, or 50, before listReply() sees it, so with 80 songs and no Limit the reply holds
        // 50 and its total is 50 as well, not 79.
        QList<QJsonObject> others;
        for (const QJsonObject &song : m_library.songs) {
            if (song[u"Id"_s].toString() != at(1))
                others.append(song);
        }
        return listReply(others.mid(0, param(request, u"Limit"_s).value_or(u"50"_s).toInt()),
                         request, true);
    }
    if (method == u"GET"_s && n == 6 && at(0) == u"Items"_s && at(3) == u"Subtitles"_s &&
        at(5) == u"Stream.js"_s) {
        // Only Emby serves lyrics this way, and only under stream number 2. The third path segment
        // is not checked.
        if (m_kind != MusicServerType::emby || at(4) != u"2"_s ||
            !m_library.subtitles.contains(at(1)))
            return status(404);
        return jsonReply(m_library.subtitles.value(at(1)));
    }

    if (at(0) == u"Playlists"_s) {
        if (method == u"POST"_s && n == 1)
            return createPlaylist(request);
        if (n == 3 && at(2) == u"Items"_s) {
            // changeEntries() reaches the entries with operator[], which would create a list for
            // an unknown playlist; this check keeps that from happening.
            if (!m_library.entries.contains(at(1)))
                return status(404);
            if (method == u"GET"_s)
                return listReply(m_library.entries.value(at(1)), request, true);
            return changeEntries(request, at(1));
        }
        return status(404);
    }

    if (at(0) == u"Items"_s) {
        if (method == u"DELETE"_s && n == 1)
            return deleteItems(listParam(request, u"Ids"_s));
        // An unknown id in the path gets 404, while the form with "Ids" above skips unknown ids
        // and still replies 204.
        if (method == u"DELETE"_s && n == 2)
            return find(at(1)) ? deleteItems({at(1)}) : status(404);
        if (method == u"POST"_s && n == 2)
            return updateItem(request, at(1));
    }
    return status(404);
}

FakeResponse FakeJellyfin::authenticate(const FakeRequest &request)
{
    const QJsonObject body = QJsonDocument::fromJson(request.body).object();
    // A failed sign-in returns before the override is touched, so setNextToken() waits for the
    // next successful one.
    if (body[u"Username"_s].toString() != m_username || body[u"Pw"_s].toString() != m_password)
        return status(401);
    QJsonObject reply = m_library.authReply;
    const QString base = reply[u"AccessToken"_s].toString();
    reply.remove(u"AccessToken"_s);
    // The first token is the fixture's own; later ones add the running number. With base "abc" the
    // sign-ins give abc, abc-2, abc-3. Overridden tokens count too, as they go into m_issued.
    std::optional<QString> token =
        m_issued.isEmpty() ? base : base + u'-' + QString::number(m_issued.size() + 1);
    if (m_tokenOverride)
        token = *m_tokenOverride;
    // The override serves one sign-in, whether or not it held a token.
    m_tokenOverride.reset();
    if (token) {
        reply[u"AccessToken"_s] = *token;
        m_validTokens.insert(*token);
        m_issued.append(*token);
    }
    return jsonReply(reply);
}

FakeResponse FakeJellyfin::userItems(const FakeRequest &request)
{
    // The type must match exactly. Anything else, a missing type included, gets an empty list and
    // not an error.
    const QString type = param(request, u"IncludeItemTypes"_s).value_or(QString());
    QList<QJsonObject> items;
    if (type == u"Audio"_s)
        items = m_library.songs;
    else if (type == u"MusicAlbum"_s)
        items = m_library.albums;
    else if (type == u"Playlist"_s)
        items = m_library.playlists;
    else
        return listReply({}, request, true);

    const std::optional<QString> parent = param(request, u"ParentId"_s);
    // Only the exact value "true" filters. An absent parameter or "false" lets favourites and
    // others through.
    const bool favourites = param(request, u"isFavorite"_s) == u"true"_s;
    // Gathered without splitting at commas, unlike listParam(), so an artist's name that contains
    // a comma stays whole.
    const QStringList artists = [&] {
        QStringList out;
        for (const auto &[key, value] : request.query) {
            if (key.compare(u"artists"_s, Qt::CaseInsensitive) == 0)
                out.append(value);
        }
        return out;
    }();
    QList<QJsonObject> kept;
    for (const QJsonObject &entry : items) {
        // Compares the item's own ParentId only, without walking up the tree; an item that has
        // none is dropped.
        if (parent && entry[u"ParentId"_s].toString() != *parent)
            continue;
        if (favourites && !entry[u"UserData"_s][u"IsFavorite"_s].toBool())
            continue;
        if (!artists.isEmpty() && !entry[u"Artists"_s].toArray().contains(artists.first()))
            continue;
        kept.append(entry);
    }
    return listReply(kept, request, true);
}

FakeResponse FakeJellyfin::listReply(const QList<QJsonObject> &items, const FakeRequest &request,
                                     bool applyFields) const
{
    const int start = param(request, u"StartIndex"_s).value_or(u"0"_s).toInt();
    const std::optional<QString> limit = param(request, u"Limit"_s);
    // A length of -1 takes the rest of the list. With 120 items, StartIndex=100 and Limit=50 the
    // page holds 20, while the total below stays 120 so that a client knows when to stop paging.
    const QList<QJsonObject> page = items.mid(start, limit ? limit->toInt() : -1);

    QStringList wanted = listParam(request, u"Fields"_s);
    QStringList dropped;
    if (applyFields) {
        QStringList optional = optionalFields;
        // Emby leaves the year out unless asked; Jellyfin always sends it.
        if (m_kind == MusicServerType::emby)
            optional.append(u"ProductionYear"_s);
        // With "Fields=SortName,DateCreated" a reply loses MediaSources and ChildCount, and on
        // Emby ProductionYear too. Field names are compared with their case.
        for (const QString &field : optional) {
            if (!wanted.contains(field))
                dropped.append(field);
        }
    }
    QJsonArray out;
    // Taken by value on purpose: removing fields from a reference would need a writable list and
    // must not strip the stored library.
    for (QJsonObject entry : page) {
        for (const QString &field : dropped)
            entry.remove(field);
        out.append(entry);
    }
    return jsonReply(
        {{u"Items"_s, out}, {u"TotalRecordCount"_s, items.size()}, {u"StartIndex"_s, start}});
}

FakeResponse FakeJellyfin::createPlaylist(const FakeRequest &request)
{
    QString name;
    // Emby takes the name from the query, Jellyfin from the JSON body. Song ids in the request are
    // not read, so a new playlist starts empty.
    if (m_kind == MusicServerType::emby) {
        name = param(request, u"Name"_s).value_or(QString());
    } else {
        const QJsonObject body = QJsonDocument::fromJson(request.body).object();
        name = body[u"Name"_s].toString();
    }
    if (name.isEmpty())
        return status(400);
    const QString id = newId();
    QJsonObject playlist{
        {u"Name"_s, name},
        {u"Id"_s, id},
        {u"DateCreated"_s, QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs)},
        {u"CanDelete"_s, true},
        {u"SortName"_s, name.toLower()},
        {u"IsFolder"_s, true},
        {u"Type"_s, u"Playlist"_s},
        {u"ChildCount"_s, 0},
        {u"MediaType"_s, u"Audio"_s},
        {u"Overview"_s, u"Made on the server"_s},
        {u"Genres"_s, QJsonArray{u"Mixed"_s}}};
    // Emby playlists belong to the first view, so a query that filters by that ParentId finds the
    // new one.
    if (m_kind == MusicServerType::emby) {
        const QJsonArray views = m_library.views[u"Items"_s].toArray();
        if (!views.isEmpty())
            playlist[u"ParentId"_s] = views.first()[u"Id"_s].toString();
    }
    m_library.playlists.append(playlist);
    // An empty list must be registered, or answer() would reply 404 for the entries of the new
    // playlist.
    m_library.entries.insert(id, {});
    return jsonReply({{u"Id"_s, id}});
}

FakeResponse FakeJellyfin::changeEntries(const FakeRequest &request, const QString &playlistId)
{
    QList<QJsonObject> &entries = m_library.entries[playlistId];
    if (request.method == u"POST"_s) {
        for (const QString &songId : listParam(request, u"Ids"_s)) {
            const auto it =
                std::find_if(m_library.songs.cbegin(), m_library.songs.cend(),
                             [&](const QJsonObject &s) { return s[u"Id"_s].toString() == songId; });
            if (it == m_library.songs.cend())
                return status(400);
            // A copy of the song as it is now; later changes to the song's item do not reach the
            // entry.
            QJsonObject entry = *it;
            // Each entry gets an id of its own. The same song added twice can so be removed once,
            // since DELETE matches entry ids and not song ids.
            entry[u"PlaylistItemId"_s] = newId();
            entries.append(entry);
        }
    } else if (request.method == u"DELETE"_s) {
        const QStringList removed = listParam(request, u"entryIds"_s);
        entries.removeIf([&](const QJsonObject &e) {
            return removed.contains(e[u"PlaylistItemId"_s].toString());
        });
    } else {
        return status(405);
    }
    // The stored count has to follow the entries, because playlist lists send it as ChildCount.
    if (QJsonObject *playlist = find(playlistId))
        (*playlist)[u"ChildCount"_s] = entries.size();
    return status(204);
}

// Like the real servers, the item takes every field of the body, so a body
// that blanks fields blanks them on the server.
FakeResponse FakeJellyfin::updateItem(const FakeRequest &request, const QString &id)
{
    QJsonObject *target = find(id);
    if (!target)
        return status(404);
    const QJsonDocument body = QJsonDocument::fromJson(request.body);
    if (!body.isObject())
        return status(400);
    const QJsonObject fields = body.object();
    for (auto it = fields.begin(); it != fields.end(); ++it) {
        // The id is never overwritten, or the item could no longer be found under it. Fields
        // missing from the body keep their values.
        if (it.key() != u"Id"_s)
            (*target)[it.key()] = it.value();
    }
    return status(204);
}

FakeResponse FakeJellyfin::deleteItems(const QStringList &ids)
{
    for (const QString &id : ids) {
        if (QList<QJsonObject> *list = listOf(id))
            list->removeIf([&](const QJsonObject &o) { return o[u"Id"_s].toString() == id; });
        // Does nothing for songs, albums and artists; for a playlist it drops the entries, so its
        // path gets 404 from then on.
        m_library.entries.remove(id);
    }
    return status(204);
}

FakeResponse FakeJellyfin::setFavourite(const QString &id, bool favourite)
{
    QJsonObject *target = find(id);
    if (!target)
        return status(404);
    // toObject() gives a copy, so the changed data is stored back below. An item without UserData
    // starts from an empty object.
    QJsonObject data = (*target)[u"UserData"_s].toObject();
    data[u"IsFavorite"_s] = favourite;
    (*target)[u"UserData"_s] = data;
    return jsonReply(data);
}

FakeResponse FakeJellyfin::markPlayed(const FakeRequest &request, const QString &id)
{
    QJsonObject *target = find(id);
    if (!target)
        return status(404);
    QJsonObject data = (*target)[u"UserData"_s].toObject();
    // A missing count reads as 0, so the first play gives 1. The date is stored as the client sent
    // it, without parsing.
    data[u"PlayCount"_s] = data[u"PlayCount"_s].toInt() + 1;
    data[u"Played"_s] = true;
    data[u"LastPlayedDate"_s] = param(request, u"datePlayed"_s).value_or(QString());
    (*target)[u"UserData"_s] = data;
    return jsonReply(data);
}
