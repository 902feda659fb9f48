/*
 * Answers HTTP requests as a Navidrome server would, from a generated library and for a single
 * account. A login issues a token and a salt and records them in a mutex-guarded state object;
 * later requests to the native and the Subsonic routes are checked against that record before an
 * answer is built. The handlers share the state through a shared pointer, so the library or the
 * empty-field setting can be swapped while the server runs. Writes such as adding a playlist or
 * rating a song are acknowledged but change nothing in the library.
 */
#include "fakenavidrome.h"
#include "fakenavidromejson.h"
#include "fixtures.h"

#include <QCryptographicHash>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QMutex>
#include <QUrlQuery>

#include <algorithm>

using namespace Qt::StringLiterals;
using namespace FakeNavidromeJson;

// Each method takes the lock for its own short step, so two calls in a row are not atomic
// together. The library itself is const and shared, which lets handlers read it without the lock.
class FakeNavidromeState {
public:
    explicit FakeNavidromeState(std::shared_ptr<const FakeLibrary> library)
        : m_library(std::move(library))
    {
    }

    // Returns its own reference to the library, so a caller can go on reading it after the lock is
    // released, even if setLibrary replaces it meanwhile.
    std::shared_ptr<const FakeLibrary> library() const
    {
        const QMutexLocker lock(&m_mutex);
        return m_library;
    }
    void setLibrary(std::shared_ptr<const FakeLibrary> library)
    {
        const QMutexLocker lock(&m_mutex);
        m_library = std::move(library);
    }
    bool omitsEmpty() const
    {
        const QMutexLocker lock(&m_mutex);
        return m_omitEmpty;
    }
    void setOmitsEmpty(bool omit)
    {
        const QMutexLocker lock(&m_mutex);
        m_omitEmpty = omit;
    }

    struct Login {
        QString token;
        QString salt;
    };

    // The counter makes each pair different: the first login gives "nd-token-1" and "salt1eef"
    // (7919 in hex), the second "nd-token-2" and "salt3dde". Counting, recording and returning
    // happen under one lock, so simultaneous logins can't receive the same pair.
    Login issue()
    {
        const QMutexLocker lock(&m_mutex);
        ++m_logins;
        m_last = {u"nd-token-"_s + QString::number(m_logins),
                  u"salt"_s + QString::number(m_logins * 7919, 16)};
        m_issued.append(m_last);
        return m_last;
    }
    // Looks through the pairs of earlier logins too, not just the last: a new login doesn't end
    // the sessions before it.
    bool knowsToken(const QString &token) const
    {
        const QMutexLocker lock(&m_mutex);
        return std::any_of(m_issued.begin(), m_issued.end(),
                           [&](const Login &l) { return l.token == token; });
    }
    bool knowsSalt(const QString &salt) const
    {
        const QMutexLocker lock(&m_mutex);
        return std::any_of(m_issued.begin(), m_issued.end(),
                           [&](const Login &l) { return l.salt == salt; });
    }
    int logins() const
    {
        const QMutexLocker lock(&m_mutex);
        return m_logins;
    }
    Login last() const
    {
        const QMutexLocker lock(&m_mutex);
        return m_last;
    }

private:
    // Mutable because the const getters have to lock it as well.
    mutable QMutex m_mutex;
    std::shared_ptr<const FakeLibrary> m_library;
    // Only ever grows, so an issued token or salt stays valid as long as this state lives.
    QList<Login> m_issued;
    Login m_last;
    int m_logins = 0;
    bool m_omitEmpty = true;
};

namespace {

// Sent as the "id" of a login reply and then expected back by bearerSigned in the client id
// header, so both must use this one constant.
const QString kUserId = u"3f1a2b4c-5d6e-4f70-8192-a3b4c5d6e7f8"_s;
const QString kServerVersion = u"0.52.5 (fake)"_s;

// Captured by value in the handlers. The account is copied, while the state is shared, so each
// handler sees the same logins and library and keeps the state alive.
struct Context {
    FakeAccount account;
    std::shared_ptr<FakeNavidromeState> state;
};

// QJsonDocument is built from an array or an object only, hence the choice. A bare string or
// number would come out as an empty object.
QByteArray dump(const QJsonValue &value)
{
    return value.isArray() ? QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact)
                           : QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
}

FakeResponse jsonReply(const QJsonValue &value, int status = 200)
{
    return FakeResponse::json(dump(value), status);
}

FakeResponse errorReply(const QString &message, int status)
{
    return jsonReply(QJsonObject{{u"error"_s, message}}, status);
}

QString md5(const QString &text)
{
    return QString::fromLatin1(
        QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5).toHex());
}

// A missing key and a value that isn't a whole number both give the fallback, so callers need no
// error path.
int queryInt(const FakeRequest &request, const QString &key, int fallback)
{
    bool ok = false;
    const int value = request.queryValue(key).value_or(QString()).toInt(&ok);
    return ok ? value : fallback;
}

// One page of `items` by "_start" and "_end" (an "_end" of 0 means all), with
// the total count in X-Total-Count as the server sends it.
FakeResponse page(const FakeRequest &request, const QJsonArray &items)
{
    const int total = int(items.size());
    // The start is clamped before the end because it is the end's lower bound. With 45 items,
    // "_start" 40 and "_end" 60 give items 40 to 44 and a total of 45; a start past the last item,
    // or an end before the start, gives an empty page.
    const int start = std::clamp(queryInt(request, u"_start"_s, 0), 0, total);
    int end = queryInt(request, u"_end"_s, 0);
    end = end <= 0 ? total : std::clamp(end, start, total);
    QJsonArray slice;
    for (int i = start; i < end; ++i)
        slice.append(items.at(i));
    return jsonReply(slice).withHeader("X-Total-Count", QByteArray::number(total));
}

// The same page made from the items' indexes: only the items on the page are
// written out, so a large library costs each page its own share alone.
template <typename Make>
FakeResponse pageOfIndexes(const FakeRequest &request, const QList<int> &indexes, Make make)
{
    const int total = int(indexes.size());
    const int start = std::clamp(queryInt(request, u"_start"_s, 0), 0, total);
    int end = queryInt(request, u"_end"_s, 0);
    end = end <= 0 ? total : std::clamp(end, start, total);
    QJsonArray slice;
    for (int i = start; i < end; ++i)
        slice.append(make(indexes.at(i)));
    return jsonReply(slice).withHeader("X-Total-Count", QByteArray::number(total));
}

// Descending order swaps the operands instead of reversing the result. Equal keys therefore keep
// their library order in both directions, which keeps pages steady from one request to the next.
template <typename Key> void sortIndexes(QList<int> &indexes, bool descending, Key key)
{
    std::stable_sort(indexes.begin(), indexes.end(),
                     [&](int a, int b) { return descending ? key(b) < key(a) : key(a) < key(b); });
}

// Filters, then sorts, then pages, so X-Total-Count is the number of songs that passed the filter,
// not the size of the library. An unknown "_sort" leaves library order, and any "_order" other
// than exactly "DESC" sorts ascending.
FakeResponse songs(const FakeLibrary &library, const FakeRequest &request, bool omitEmpty)
{
    QList<int> indexes;
    const bool starredOnly = request.queryValue(u"starred"_s) == u"true"_s;
    for (int i = 0; i < library.songs.size(); ++i) {
        if (!starredOnly || library.songs.at(i).starred)
            indexes.append(i);
    }
    const QString sort = request.queryValue(u"_sort"_s).value_or(QString());
    const bool descending = request.queryValue(u"_order"_s) == u"DESC"_s;
    if (sort == u"title")
        sortIndexes(indexes, descending, [&](int i) { return library.songs.at(i).title; });
    else if (sort == u"createdAt")
        sortIndexes(indexes, descending, [&](int i) { return library.songs.at(i).created; });
    return pageOfIndexes(request, indexes, [&](int i) { return songJson(library, i, omitEmpty); });
}

FakeResponse albums(const FakeLibrary &library, const FakeRequest &request, bool omitEmpty)
{
    QList<int> indexes;
    for (int i = 0; i < library.albums.size(); ++i)
        indexes.append(i);
    const QString sort = request.queryValue(u"_sort"_s).value_or(QString());
    const bool descending = request.queryValue(u"_order"_s) == u"DESC"_s;
    // "name" and "title" sort by the same field; any other key leaves the albums in library order.
    if (sort == u"createdAt")
        sortIndexes(indexes, descending, [&](int i) { return library.albums.at(i).created; });
    else if (sort == u"name" || sort == u"title")
        sortIndexes(indexes, descending, [&](int i) { return library.albums.at(i).title; });
    return pageOfIndexes(request, indexes, [&](int i) { return albumJson(library, i, omitEmpty); });
}

// A linear search that returns -1 when no id matches. Callers must test for that before they index
// the list.
template <typename T> int indexById(const QList<T> &items, const QString &id)
{
    for (int i = 0; i < items.size(); ++i) {
        if (items.at(i).id == id)
            return i;
    }
    return -1;
}

FakeResponse playlistTracks(const FakeLibrary &library, const FakeRequest &request,
                            const QString &id, bool omitEmpty)
{
    const int p = indexById(library.playlists, id);
    if (p < 0)
        return errorReply(u"data not found"_s, 404);
    // The reply is fixed whatever the request body holds, and the playlist keeps its tracks: a
    // later GET lists the same songs as before.
    if (request.method == u"POST")
        return jsonReply(QJsonObject{{u"added"_s, 1}});
    if (request.method == u"DELETE")
        return jsonReply(QJsonObject{{u"ids"_s, QJsonArray()}});
    QJsonArray entries;
    const FakePlaylist &playlist = library.playlists.at(p);
    for (int position = 0; position < playlist.songs.size(); ++position) {
        QJsonObject entry = songJson(library, playlist.songs.at(position), omitEmpty);
        // The song's id has to be copied to "mediaFileId" before "id" is overwritten with the
        // position. Song "s8" in third place becomes id "3" with mediaFileId "s8". The position
        // tells entries apart even when a song occurs twice in the playlist.
        entry.insert(u"mediaFileId"_s, entry.value(u"id"_s));
        entry.insert(u"id"_s, QString::number(position + 1));
        entry.insert(u"playlistId"_s, playlist.id);
        entries.append(entry);
    }
    return page(request, entries);
}

// Matches the exact resource names first, then the "name/id" forms, and ends in a 404 for what is
// left, including methods other than GET on songs, albums and artists.
FakeResponse nativeAnswer(const Context &c, const FakeRequest &request)
{
    // Holding this pointer for the whole request keeps the reference below valid and makes the
    // answer come from one library, even if replaceLibrary runs in between.
    const std::shared_ptr<const FakeLibrary> served = c.state->library();
    const FakeLibrary &library = *served;
    const QString path = request.path.mid(qsizetype(strlen("/api/")));
    const bool get = request.method == u"GET";
    const bool omitEmpty = c.state->omitsEmpty();
    if (path == u"keepalive/keepalive")
        return jsonReply(QJsonObject{{u"response"_s, u"ok"_s}, {u"id"_s, u"keepalive"_s}});
    if (get && path == u"song")
        return songs(library, request, omitEmpty);
    if (get && path == u"album")
        return albums(library, request, omitEmpty);
    if (get && path == u"artist") {
        QJsonArray items;
        for (int i = 0; i < library.artists.size(); ++i)
            items.append(artistJson(library, i, omitEmpty));
        return page(request, items);
    }
    // A POST returns an id that is not stored, so asking for "playlist/pl-new" afterwards gives a
    // 404 unless the library has that id. Other methods get the list.
    if (path == u"playlist") {
        if (request.method == u"POST")
            return jsonReply(QJsonObject{{u"id"_s, u"pl-new"_s}});
        QJsonArray items;
        for (int i = 0; i < library.playlists.size(); ++i)
            items.append(playlistJson(library, i, c.account.username));
        return page(request, items);
    }
    // Gives the part of the path after the prefix, or nothing if the prefix doesn't match: with
    // "song/", the path "song/s12" gives "s12".
    const auto item = [&](const QString &prefix) -> std::optional<QString> {
        if (!path.startsWith(prefix))
            return std::nullopt;
        return path.mid(prefix.size());
    };
    if (const auto id = item(u"song/"_s); get && id) {
        const int s = indexById(library.songs, *id);
        return s < 0 ? errorReply(u"data not found"_s, 404)
                     : jsonReply(songJson(library, s, omitEmpty));
    }
    if (const auto id = item(u"album/"_s); get && id) {
        const int a = indexById(library.albums, *id);
        return a < 0 ? errorReply(u"data not found"_s, 404)
                     : jsonReply(albumJson(library, a, omitEmpty));
    }
    if (const auto id = item(u"artist/"_s); get && id) {
        const int a = indexById(library.artists, *id);
        return a < 0 ? errorReply(u"data not found"_s, 404)
                     : jsonReply(artistJson(library, a, omitEmpty));
    }
    if (const auto rest = item(u"playlist/"_s)) {
        // The "/tracks" ending has to be tested first; otherwise "pl1/tracks" would be looked up
        // as a playlist id and not found.
        if (rest->endsWith(u"/tracks"_s))
            return playlistTracks(library, request, rest->chopped(qsizetype(strlen("/tracks"))),
                                  omitEmpty);
        if (indexById(library.playlists, *rest) < 0)
            return errorReply(u"data not found"_s, 404);
        // Reached with any method, so updates and deletions of a known playlist are answered with
        // its id and leave it as it is.
        return jsonReply(QJsonObject{{u"id"_s, *rest}});
    }
    return errorReply(u"not found"_s, 404);
}

// ---- the Subsonic side ----

QJsonObject envelope(QJsonObject body = {}, const QString &status = u"ok"_s)
{
    body.insert(u"status"_s, status);
    body.insert(u"version"_s, u"1.16.1"_s);
    body.insert(u"type"_s, u"navidrome"_s);
    body.insert(u"serverVersion"_s, kServerVersion);
    body.insert(u"openSubsonic"_s, true);
    return QJsonObject{{u"subsonic-response"_s, body}};
}

// The HTTP status stays 200: the failure shows only in the envelope's "status" and "error", so a
// client has to read the body to notice it.
FakeResponse failedEnvelope(int code, const QString &message)
{
    return jsonReply(envelope(
        {{u"error"_s, QJsonObject{{u"code"_s, code}, {u"message"_s, message}}}}, u"failed"_s));
}

// The token must be the hex MD5 of the password followed by the salt, and the salt must come from
// a login here. A client that makes up its own salt is refused even when its hash is right. Both
// values are tested for presence before they are dereferenced.
bool subsonicSigned(const Context &c, const FakeRequest &request)
{
    const auto user = request.queryValue(u"u"_s);
    const auto salt = request.queryValue(u"s"_s);
    const auto token = request.queryValue(u"t"_s);
    return user == c.account.username && salt && token && c.state->knowsSalt(*salt) &&
           *token == md5(c.account.password + *salt);
}

FakeResponse subsonicAnswer(const Context &c, const FakeRequest &request)
{
    const std::shared_ptr<const FakeLibrary> served = c.state->library();
    const FakeLibrary &library = *served;
    // Calls may end in ".view" or not: "/rest/ping.view" and "/rest/ping" both become "ping".
    QString method = request.path.mid(qsizetype(strlen("/rest/")));
    if (method.endsWith(u".view"_s))
        method.chop(5);
    // Streams and covers are answered ahead of the "f" check below because they return bytes, not
    // an envelope. An id that isn't found gives -1, raised to 0, so the reply is the tone of index
    // 0 and not an error.
    if (method == u"stream")
        return FakeResponse::bytes(
            library.audioFor(std::max(
                0, indexById(library.songs, request.queryValue(u"id"_s).value_or(QString())))),
            "audio/wav");
    // Just the eight-byte PNG signature with no image data after it: enough to recognise the type,
    // not to draw a picture.
    if (method == u"getCoverArt")
        return FakeResponse::bytes(QByteArray("\x89PNG\r\n\x1a\n", 8), "image/png");
    if (request.queryValue(u"f"_s) != u"json")
        return FakeResponse::xml("<subsonic-response status=\"failed\" version=\"1.16.1\">"
                                 "<error code=\"0\" message=\"only JSON here\"/>"
                                 "</subsonic-response>");
    if (method == u"ping")
        return jsonReply(envelope());
    if (method == u"getScanStatus")
        // The scan count is not the song count on purpose: clients must take
        // the count of the song resource.
        return jsonReply(
            envelope({{u"scanStatus"_s, QJsonObject{{u"scanning"_s, false},
                                                    {u"count"_s, int(library.songs.size()) + 7},
                                                    {u"folderCount"_s, int(library.albums.size())},
                                                    {u"lastScan"_s, u"2024-03-01T09:00:00Z"_s}}}}));
    if (method == u"getArtistInfo") {
        const int a = indexById(library.artists, request.queryValue(u"id"_s).value_or(QString()));
        if (a < 0)
            return failedEnvelope(70, u"Artist not found"_s);
        // The entries are of the API's plain artist type: no album count.
        QJsonArray similar;
        // Takes the first two other artists in library order, so the first artist gets the second
        // and third. A library with a single artist gives an empty list.
        for (int i = 0; i < library.artists.size() && similar.size() < 2; ++i) {
            if (i != a)
                similar.append(QJsonObject{{u"id"_s, library.artists.at(i).id},
                                           {u"name"_s, library.artists.at(i).name}});
        }
        return jsonReply(envelope(
            {{u"artistInfo"_s,
              QJsonObject{{u"biography"_s, QString(u"About "_s + library.artists.at(a).name)},
                          {u"similarArtist"_s, similar}}}}));
    }
    // The two methods share one loop. Top songs are kept when their artist's name equals the
    // "artist" parameter; similar songs are simply the first ones in the library, whatever id was
    // asked for. "count" defaults to 50, and zero or less gives an empty list.
    if (method == u"getTopSongs" || method == u"getSimilarSongs") {
        const int count = queryInt(request, u"count"_s, 50);
        QJsonArray list;
        const QString artist = request.queryValue(u"artist"_s).value_or(QString());
        for (int i = 0; i < library.songs.size() && list.size() < count; ++i) {
            if (method == u"getSimilarSongs" ||
                library.artists.at(library.songs.at(i).artist).name == artist)
                list.append(subsonicSongJson(library, i));
        }
        const QString key = method == u"getTopSongs" ? u"topSongs"_s : u"similarSongs"_s;
        return jsonReply(envelope({{key, QJsonObject{{u"song"_s, list}}}}));
    }
    // These calls get an empty success envelope. Their parameters are not looked at, so stars,
    // ratings and play counts in the library stay the same.
    static const QStringList acknowledged = {u"star"_s, u"unstar"_s, u"setRating"_s, u"scrobble"_s};
    if (acknowledged.contains(method))
        return jsonReply(envelope());
    return failedEnvelope(0, u"unknown method"_s);
}

FakeResponse login(const Context &c, const FakeRequest &request)
{
    // A body that isn't a JSON object reads as empty strings, which fail against an account with a
    // name and password. Nothing is issued before the check passes, so refused attempts don't
    // raise the login count.
    const QJsonObject body = QJsonDocument::fromJson(request.body).object();
    if (body.value(u"username"_s).toString() != c.account.username ||
        body.value(u"password"_s).toString() != c.account.password)
        return errorReply(u"Invalid username or password"_s, 401);
    const FakeNavidromeState::Login issued = c.state->issue();
    // The password itself is not in the reply; the client gets the salt with the matching hash,
    // which is the pair that subsonicSigned later accepts.
    return jsonReply(QJsonObject{
        {u"id"_s, kUserId},
        {u"isAdmin"_s, false},
        {u"lastFMApiKey"_s, u""_s},
        {u"name"_s, c.account.username},
        {u"subsonicSalt"_s, issued.salt},
        {u"subsonicToken"_s, md5(c.account.password + issued.salt)},
        {u"token"_s, issued.token},
        {u"username"_s, c.account.username},
    });
}

bool bearerSigned(const Context &c, const FakeRequest &request)
{
    const QString header = request.header(u"x-nd-authorization"_s).value_or(QString());
    // The 7 is the length of "Bearer " with its space. The token alone isn't enough: the client id
    // header must also carry the user id from the login reply.
    return header.startsWith(u"Bearer "_s) && c.state->knowsToken(header.mid(7)) &&
           request.header(u"x-nd-client-unique-id"_s) == kUserId;
}

// The credentials check that every route of the server makes first.
std::optional<FakeResponse> refused(const Context &c, const FakeRequest &request)
{
    // The two sides refuse differently: the native one with HTTP 401, the Subsonic one with error
    // 40 inside an envelope. Paths under neither prefix pass without a check.
    if (request.path.startsWith(u"/api/"_s) && !bearerSigned(c, request))
        return errorReply(u"Authentication required"_s, 401);
    if (request.path.startsWith(u"/rest/"_s) && !subsonicSigned(c, request))
        return failedEnvelope(40, u"Wrong username or password"_s);
    return std::nullopt;
}

// Each handler checks credentials before it builds an answer, so an unsigned request for an
// unknown resource gets the refusal and not a 404. Login stands apart, since it is where the
// credentials come from.
void install(FakeHttpServer &server, const Context &context)
{
    server.route(u"POST"_s, u"/auth/login"_s,
                 [context](const FakeRequest &request) { return login(context, request); });
    server.route(QString(), u"/api/*"_s, [context](const FakeRequest &request) {
        if (auto refusal = refused(context, request))
            return *refusal;
        return nativeAnswer(context, request);
    });
    server.route(u"GET"_s, u"/rest/*"_s, [context](const FakeRequest &request) {
        if (auto refusal = refused(context, request))
            return *refusal;
        return subsonicAnswer(context, request);
    });
}

} // namespace

FakeNavidrome::FakeNavidrome(int songCount, QString username, QString password)
    : FakeNavidrome(FakeLibrary(songCount), std::move(username), std::move(password))
{
}

// Copies the library, so later changes to the caller's object don't reach the server. Routes are
// installed in the body because the context needs both the account and the state to be ready.
FakeNavidrome::FakeNavidrome(const FakeLibrary &library, QString username, QString password)
    : m_account{std::move(username), std::move(password)},
      m_state(std::make_shared<FakeNavidromeState>(std::make_shared<const FakeLibrary>(library)))
{
    install(m_server, Context{m_account, m_state});
}

// Logins are kept, so clients can go on with their tokens. Requests already being answered finish
// with the library they started with.
void FakeNavidrome::replaceLibrary(const FakeLibrary &library)
{
    m_state->setLibrary(std::make_shared<const FakeLibrary>(library));
}

void FakeNavidrome::setOmitsEmptyFields(bool omit)
{
    m_state->setOmitsEmpty(omit);
}

std::shared_ptr<const FakeLibrary> FakeNavidrome::library() const
{
    return m_state->library();
}

FakeNavidrome::~FakeNavidrome()
{
    // Handlers hold the state: let them go before it does.
    m_server.stop();
}

int FakeNavidrome::loginCount() const
{
    return m_state->logins();
}

QString FakeNavidrome::lastToken() const
{
    return m_state->last().token;
}

QString FakeNavidrome::lastSalt() const
{
    return m_state->last().salt;
}

// The response is captured once and returned to each request that passes the check. The context is
// copied as in the built-in routes, so tokens from earlier and later logins both work.
void FakeNavidrome::serve(const QString &method, const QString &path, FakeResponse response)
{
    const Context context{m_account, m_state};
    m_server.route(method, path, [context, response](const FakeRequest &request) {
        if (auto refusal = refused(context, request))
            return *refusal;
        return response;
    });
}

void FakeNavidrome::serveFixture(const QString &method, const QString &path, const QString &name,
                                 int status)
{
    // The fixture is read here, at registration, so a missing file stops the run at once and later
    // edits to it aren't picked up.
    serve(method, path, FakeResponse::json(fixture(name), status));
}

QString FakeNavidrome::fixturesDir()
{
    return fixturePath(QStringLiteral("navidrome"));
}

QByteArray FakeNavidrome::fixture(const QString &name)
{
    QFile file(fixturesDir() + u'/' + name + u".json"_s);
    // qFatal ends the process, so callers never get an empty array in place of a missing file.
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", qPrintable(file.fileName()));
    return file.readAll();
}

QJsonDocument FakeNavidrome::fixtureJson(const QString &name)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(fixture(name), &error);
    if (error.error != QJsonParseError::NoError)
        qFatal("fixture %s is not JSON: %s", qPrintable(name), qPrintable(error.errorString()));
    return document;
}

// The state is created here and owned by the handlers alone. The caller has no access to it, so
// the library can't be replaced afterwards and empty fields stay omitted, the default.
void installFakeNavidrome(FakeHttpServer &server, const FakeLibrary &library,
                          const FakeAccount &account)
{
    install(server, Context{account, std::make_shared<FakeNavidromeState>(
                                         std::make_shared<const FakeLibrary>(library))});
}
