/*
 * Answers the web API of an Audio Station server, and the lookups of a QuickConnect relay, from
 * memory for tests. Both fakes work alike: routes registered on a FakeHttpServer hold a shared
 * State, which the test changes through setters and the handlers read under its mutex. A sign-in
 * adds a session id to that state, and a library request must present such an id before it is
 * passed to the FakeAudioStationLibrary. Checks on what a client sent go through the requests the
 * HTTP server recorded, not through the state.
 */
#include "fakeaudiostation.h"

#include "fakelibrary.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QMutexLocker>
#include <QUrlQuery>

using namespace Qt::StringLiterals;

namespace {

FakeResponse jsonAnswer(const QByteArray &body)
{
    return FakeResponse::json(body);
}

FakeAudioStationLibrary::Params paramMap(const QueryParams &params)
{
    FakeAudioStationLibrary::Params map;
    for (const auto &[key, value] : params)
        map.insert(key, value);
    return map;
}

// The session cookie of a request: the "id" entry of its cookie header.
QString sessionCookie(const FakeRequest &request)
{
    // The match is made on the trimmed part and from its start, so the device cookie is not
    // mistaken for the session: "did=did-1; id=sid-1-xyz" gives "sid-1-xyz". A request without the
    // header yields one empty part and falls through to the empty result, which is never a known
    // session.
    for (const QString &part : request.header(u"cookie"_s).value_or(QString()).split(u';')) {
        const QString trimmed = part.trimmed();
        if (trimmed.startsWith(u"id="_s))
            return trimmed.mid(3);
    }
    return {};
}

} // namespace

struct FakeAudioStation::State {
    // Taken by the route handlers and by the accessors of FakeAudioStation. It is not recursive,
    // so code that runs while it is held must not call back into those accessors.
    mutable QMutex mutex;
    FakeAudioStationLibrary library;
    QString username = u"alice"_s;
    QString password = u"s3cret & more"_s;
    // No value means the second factor is off; the token and the trusted devices then play no part
    // in letting a sign-in through.
    std::optional<QString> otpCode;
    // Handed out when a code is missing or wrong, and accepted in place of the password
    // afterwards. Only the newest one counts, as each refusal overwrites it.
    QString otpToken;
    QSet<QString> trustedDevices;
    // Ids that library requests may present. An id stays valid until expireSessions() clears the
    // set; a later sign-in does not replace earlier ones.
    QSet<QString> sessions;
    QString lastSid, lastDid;
    // Counts successful sign-ins only; refusals for a wrong password or a missing code leave it
    // alone.
    int signIns = 0;
    // One counter numbers both the one-time tokens and the session ids, so no number is used
    // twice. With a second factor, a first refusal gives "otp-token-1" and the retry that follows
    // gives "sid-2-xyz".
    int issued = 0;
    bool sendCookies = true;
    FakeAudioStationLibrary::PlaylistPaging playlistPaging =
        FakeAudioStationLibrary::PlaylistPaging::songsKeys;
    // Names taken out of the API list answer. The routes themselves do not look at it, so an
    // omitted API still replies when it is called directly.
    QStringList omitted;
    // Checked in the order they were added, and the first match wins.
    QList<QPair<std::function<bool(const QueryParams &)>, FakeResponse>> failures;
    // The bytes a song streams; a few placeholder bytes unless a library sets it.
    std::function<QByteArray(const QString &songId)> audio;

    FakeResponse signIn(const QueryParams &params);
    FakeResponse library_(const FakeRequest &request);
};

QueryParams FakeAudioStation::paramsOf(const FakeRequest &request)
{
    // The query string of a POST is ignored; its parameters come from the body alone.
    if (request.method != u"POST"_s)
        return request.query;
    // A form body decodes like a server would: "+" is a blank.
    QString body = QString::fromUtf8(request.body);
    // This has to come before the percent decoding, as QUrlQuery leaves "+" alone and an encoded
    // plus must survive: "name=a+b%26c%2Bd" becomes "a b&c+d". In the other order the decoded "+"
    // would turn into a blank too.
    body.replace(u'+', u' ');
    QueryParams params;
    for (const auto &[key, value] : QUrlQuery(body).queryItems(QUrl::FullyDecoded))
        params.append({key, value});
    return params;
}

std::optional<QString> FakeAudioStation::param(const FakeRequest &request, const QString &name)
{
    // Returns the first entry of that name. A parameter that is present but empty gives an empty
    // string, while a missing one gives no value, so callers can tell the two apart.
    for (const auto &[key, value] : paramsOf(request))
        if (key == name)
            return value;
    return std::nullopt;
}

// Checks the credentials first, then the second factor, and only then issues a session. The lock
// is held throughout, so the counter, the last ids and the session set change together.
FakeResponse FakeAudioStation::State::signIn(const QueryParams &list)
{
    const FakeAudioStationLibrary::Params params = paramMap(list);
    QMutexLocker lock(&mutex);
    const QString passwd = params.value(u"passwd"_s);
    // The one-time token stands in for the password only while a second factor is required and a
    // token has been handed out; the test for an empty token keeps an empty password from matching
    // before that.
    const bool passwordOk =
        passwd == password || (!otpToken.isEmpty() && otpCode && passwd == otpToken);
    // A wrong account, password, API or method gets the same answer, so a test cannot tell from
    // the code which of them was off.
    if (params.value(u"account"_s) != username || !passwordOk ||
        params.value(u"api"_s) != u"SYNO.API.Auth"_s || params.value(u"method"_s) != u"login"_s)
        return jsonAnswer(fakeAudioStationFailure(400));

    const QString device = params.value(u"device_id"_s);
    // A missing device id reads as an empty string, which is never in the set because only issued
    // ids are inserted. Such a client has to send the code.
    if (otpCode && !trustedDevices.contains(device)) {
        if (params.value(u"otp_code"_s) != *otpCode) {
            otpToken = u"otp-token-%1"_s.arg(++issued);
            // The token sits inside "errors" so that the client can repeat the sign-in with it as
            // "passwd" together with the code. No session is created and the sign-in count stays
            // as it was.
            const QJsonObject error{
                {u"code"_s, 403},
                {u"errors"_s,
                 QJsonObject{{u"token"_s, otpToken},
                             {u"types"_s, QJsonArray{QJsonObject{{u"type"_s, u"otp"_s}}}}}}};
            return jsonAnswer(QJsonDocument(QJsonObject{{u"error"_s, error}, {u"success"_s, false}})
                                  .toJson(QJsonDocument::Compact));
        }
    }
    ++signIns;
    lastSid = u"sid-%1-xyz"_s.arg(++issued);
    // Cleared first so that a sign-in which does not ask for a device id leaves none behind from
    // an earlier one.
    lastDid.clear();
    if (params.value(u"enable_device_token"_s) == u"yes"_s) {
        // A trusted device keeps its id across sign-ins. A new one takes the number just used for
        // the session, so "sid-2-xyz" comes with "did-2". The id is stored even when no second
        // factor is required, so that device also skips the code if one is demanded later.
        lastDid = trustedDevices.contains(device) ? device : u"did-%1"_s.arg(issued);
        trustedDevices.insert(lastDid);
    }
    sessions.insert(lastSid);
    QJsonObject data{{u"sid"_s, lastSid}, {u"is_portal_port"_s, false}};
    if (!lastDid.isEmpty())
        data.insert(u"did"_s, lastDid);
    FakeResponse response = jsonAnswer(fakeAudioStationSuccess(data));
    // Without cookies the session is still registered and its id is still in the JSON body, so a
    // client can go on by building the "id" cookie itself.
    if (sendCookies) {
        response.withHeader("Set-Cookie", (u"id="_s + lastSid + u"; path=/; HttpOnly"_s).toUtf8());
        if (!lastDid.isEmpty())
            response.withHeader("Set-Cookie", (u"did="_s + lastDid + u"; path=/"_s).toUtf8());
    }
    return response;
}

// Handles the Audio Station routes in a fixed order: forced failures, then the session check, then
// the choice by API and method. An API or method that no branch takes ends in code 103, except for
// playlists, which answer for themselves.
FakeResponse FakeAudioStation::State::library_(const FakeRequest &request)
{
    const QueryParams list = paramsOf(request);
    const FakeAudioStationLibrary::Params params = paramMap(list);
    QMutexLocker lock(&mutex);
    // Forced answers come before the session check, so they also reach requests with no valid
    // session. Sign-ins have a route of their own and are not affected.
    for (const auto &[when, response] : std::as_const(failures))
        if (when(list))
            return response;

    const QString api = params.value(u"api"_s);
    const QString method = params.value(u"method"_s);
    // Streams and covers carry the session in the "_sid" parameter, the other APIs in the cookie.
    // Neither place is a fallback for the other: a stream request with a valid cookie but no
    // "_sid" is refused.
    const bool media = api == u"SYNO.AudioStation.Stream"_s || api == u"SYNO.AudioStation.Cover"_s;
    const QString sid = media ? params.value(u"_sid"_s) : sessionCookie(request);
    if (!sessions.contains(sid))
        return jsonAnswer(fakeAudioStationFailure(119));

    if (api == u"SYNO.AudioStation.Stream"_s)
        return audio ? FakeResponse::bytes(audio(params.value(u"id"_s)), "audio/wav")
                     : FakeResponse::bytes(QByteArray(4096, 'a'), "audio/mpeg");
    // Only the PNG signature, with no image data after it: enough to recognise the type, not to
    // decode a picture.
    if (api == u"SYNO.AudioStation.Cover"_s)
        return FakeResponse::bytes(QByteArray("\x89PNG\r\n\x1a\n", 8), "image/png");
    if (api == u"SYNO.AudioStation.Info"_s)
        return jsonAnswer(fakeAudioStationFixture(u"info.json"_s));
    if (api == u"SYNO.AudioStation.Song"_s) {
        if (method == u"list"_s)
            return jsonAnswer(fakeAudioStationSuccess(library.songList(params)));
        if (method == u"getinfo"_s)
            return jsonAnswer(fakeAudioStationSuccess(library.songInfo(params)));
        // A rating that is not a number becomes 0 through toInt(). An unknown song id makes
        // setRating() return false and gives 404.
        if (method == u"setrating"_s)
            return jsonAnswer(
                library.setRating(params.value(u"id"_s), params.value(u"rating"_s).toInt())
                    ? fakeAudioStationSuccess()
                    : fakeAudioStationFailure(404));
    }
    if (api == u"SYNO.AudioStation.Album"_s && method == u"list"_s)
        return jsonAnswer(fakeAudioStationSuccess(library.albumList(params)));
    if (api == u"SYNO.AudioStation.Artist"_s && method == u"list"_s)
        return jsonAnswer(fakeAudioStationSuccess(library.artistList(params)));
    if (api == u"SYNO.AudioStation.Playlist"_s) {
        const QString id = params.value(u"id"_s);
        if (method == u"list"_s)
            return jsonAnswer(fakeAudioStationSuccess(library.playlistList(params)));
        // Unlike a song lookup, which succeeds with an empty list, an unknown playlist id is
        // answered with 404.
        if (method == u"getinfo"_s) {
            const auto info = library.playlistInfo(params, playlistPaging);
            return jsonAnswer(info ? fakeAudioStationSuccess(*info) : fakeAudioStationFailure(404));
        }
        if (method == u"create"_s)
            return jsonAnswer(fakeAudioStationSuccess(
                QJsonObject{{u"id"_s, library.createPlaylist(params.value(u"name"_s))}}));
        // Stays false for an unknown playlist, for a range that updatePlaylistSongs() rejects and
        // for a method not named here, so all three answer 404.
        bool done = false;
        if (method == u"rename"_s)
            done = library.renamePlaylist(id, params.value(u"new_name"_s));
        else if (method == u"delete"_s)
            done = library.deletePlaylist(id);
        else if (method == u"updatesongs"_s)
            done = library.updatePlaylistSongs(
                id, params.value(u"offset"_s).toInt(), params.value(u"limit"_s).toInt(),
                params.value(u"songs"_s).split(u',', Qt::SkipEmptyParts));
        return jsonAnswer(done ? fakeAudioStationSuccess() : fakeAudioStationFailure(404));
    }
    // One song has lyrics; any other id gets the blank answer, whether or not the library knows
    // the song.
    if (api == u"SYNO.AudioStation.Lyrics"_s)
        return jsonAnswer(fakeAudioStationFixture(
            params.value(u"id"_s) == u"music_101"_s ? u"lyrics.json"_s : u"lyrics_blank.json"_s));
    if (api == u"SYNO.AudioStation.LyricsSearch"_s)
        return jsonAnswer(fakeAudioStationFixture(u"lyrics_search.json"_s));
    return jsonAnswer(fakeAudioStationFailure(103));
}

// Passes m_http to installOn() while the members are still being initialised. That relies on
// m_http being declared before m_state in the class, so it must stay first.
FakeAudioStation::FakeAudioStation(FakeAudioStationLibrary library)
    : m_state(installOn(m_http, std::move(library)))
{
}

void FakeAudioStation::install(FakeHttpServer &server, const FakeLibrary &library,
                               const FakeAccount &account)
{
    // The handlers already point at this state, so the account and audio set below take effect for
    // them. The state lives on in the routes after this function returns.
    const std::shared_ptr<State> state =
        installOn(server, FakeAudioStationLibrary::fromFakeLibrary(library));
    state->username = account.username;
    state->password = account.password;
    // Maps a song id to its position, because audioFor() is given an index and a stream request
    // names an id. An id that is not in the library falls back to index 0.
    QHash<QString, int> index;
    for (qsizetype i = 0; i < library.songs.size(); ++i)
        index.insert(library.songs.at(i).id, int(i));
    // Library and index are captured by value, since the function outlives this call and the
    // caller's library may be gone when a song is streamed.
    state->audio = [library, index](const QString &songId) {
        return library.audioFor(index.value(songId, 0));
    };
}

std::shared_ptr<FakeAudioStation::State>
FakeAudioStation::installOn(FakeHttpServer &server, FakeAudioStationLibrary library)
{
    // Shared ownership ties the state to the routes: the three handlers that need it copy the
    // pointer, so it lasts as long as either they or the returned pointer do.
    const std::shared_ptr<State> state = std::make_shared<State>();
    state->library = std::move(library);
    server.route(u"GET"_s, u"/webapi/query.cgi"_s, [state](const FakeRequest &request) {
        QJsonObject answer =
            QJsonDocument::fromJson(fakeAudioStationFixture(u"api_info.json"_s)).object();
        if (request.queryValue(u"api"_s) != u"SYNO.API.Info"_s)
            return jsonAnswer(fakeAudioStationFailure(102));
        // QJsonObject hands out values, not references, so the trimmed "data" must be put back
        // into the answer below or the removals would be lost.
        QJsonObject data = answer.value(u"data"_s).toObject();
        QMutexLocker lock(&state->mutex);
        for (const QString &name : std::as_const(state->omitted))
            data.remove(name);
        answer.insert(u"data"_s, data);
        return jsonAnswer(QJsonDocument(answer).toJson(QJsonDocument::Compact));
    });
    server.route(u"POST"_s, u"/webapi/auth.cgi"_s,
                 [state](const FakeRequest &request) { return state->signIn(paramsOf(request)); });
    server.route(QString(), u"/webapi/AudioStation/*"_s,
                 [state](const FakeRequest &request) { return state->library_(request); });
    // Answers without looking at the state, so a ping works before any sign-in.
    server.route(u"GET"_s, u"/webman/pingpong.cgi"_s, [](const FakeRequest &) {
        return jsonAnswer(R"({"boot_done":true,"ezid":"fake","success":true})");
    });
    return state;
}

FakeAudioStation::~FakeAudioStation()
{
    // Done before the members are destroyed. m_state goes before m_http, but the handlers keep
    // their own reference to the state until the server drops its routes.
    m_http.stop();
}

void FakeAudioStation::setAccount(const QString &username, const QString &password)
{
    // Both values change under one lock, so a sign-in never sees the new name with the old
    // password. Sessions already issued stay valid.
    QMutexLocker lock(&m_state->mutex);
    m_state->username = username;
    m_state->password = password;
}

void FakeAudioStation::requireTwoFactor(const QString &code)
{
    // Applies to later sign-ins only: open sessions go on working, and devices trusted before this
    // call are not asked for the code.
    QMutexLocker lock(&m_state->mutex);
    m_state->otpCode = code;
}

void FakeAudioStation::omitApis(const QStringList &names)
{
    QMutexLocker lock(&m_state->mutex);
    m_state->omitted = names;
}

void FakeAudioStation::setSendCookies(bool send)
{
    QMutexLocker lock(&m_state->mutex);
    m_state->sendCookies = send;
}

void FakeAudioStation::setPlaylistPaging(FakeAudioStationLibrary::PlaylistPaging paging)
{
    QMutexLocker lock(&m_state->mutex);
    m_state->playlistPaging = paging;
}

void FakeAudioStation::failWhen(std::function<bool(const QueryParams &)> when,
                                FakeResponse response)
{
    // Answers add up and an earlier match hides a later one. The predicate runs with the state
    // locked, so it must not call methods of this object that take the lock.
    QMutexLocker lock(&m_state->mutex);
    m_state->failures.append({std::move(when), std::move(response)});
}

void FakeAudioStation::expireSessions()
{
    // Trusted devices are kept, so a client can sign in again without a code. lastSid() still
    // returns the expired id until then.
    QMutexLocker lock(&m_state->mutex);
    m_state->sessions.clear();
}

QString FakeAudioStation::lastSid() const
{
    QMutexLocker lock(&m_state->mutex);
    return m_state->lastSid;
}

QString FakeAudioStation::lastDid() const
{
    QMutexLocker lock(&m_state->mutex);
    return m_state->lastDid;
}

int FakeAudioStation::signInCount() const
{
    QMutexLocker lock(&m_state->mutex);
    return m_state->signIns;
}

QString FakeAudioStation::otpToken() const
{
    QMutexLocker lock(&m_state->mutex);
    return m_state->otpToken;
}

FakeAudioStationLibrary FakeAudioStation::library() const
{
    QMutexLocker lock(&m_state->mutex);
    return m_state->library;
}

void FakeAudioStation::editLibrary(const std::function<void(FakeAudioStationLibrary &)> &edit)
{
    // The lock is held for the whole callback, so no request sees a half-made edit. The callback
    // must work on its argument only; calling library() or lastSid() from it would deadlock.
    QMutexLocker lock(&m_state->mutex);
    edit(m_state->library);
}

QList<FakeRequest> FakeAudioStation::requestsFor(const QString &api, const QString &method) const
{
    QList<FakeRequest> out;
    for (const FakeRequest &request : m_http.requests()) {
        // A request without the parameter has no value here and differs from any string, so it is
        // left out even when the name asked for is empty.
        if (param(request, u"api"_s) != api)
            continue;
        if (!method.isEmpty() && param(request, u"method"_s) != method)
            continue;
        out.append(request);
    }
    return out;
}

// Both answers start as empty objects, so a relay that has not been set up replies "{}" to either
// command.
struct FakeQuickConnectRelay::State {
    mutable QMutex mutex;
    QJsonObject serverInfo;
    QJsonObject tunnel;
};

FakeQuickConnectRelay::FakeQuickConnectRelay() : m_state(std::make_shared<State>())
{
    // The handler captures this copy of the pointer rather than the object itself, so it does not
    // depend on the relay's address.
    const std::shared_ptr<State> state = m_state;
    m_http.route(u"POST"_s, u"/Serv.php"_s, [state](const FakeRequest &request) {
        // A body that is not a JSON object gives an empty command, which ends in the 400 answer
        // below.
        const QString command =
            QJsonDocument::fromJson(request.body).object().value(u"command"_s).toString();
        QMutexLocker lock(&state->mutex);
        if (command == u"get_server_info"_s)
            return FakeResponse::json(
                QJsonDocument(state->serverInfo).toJson(QJsonDocument::Compact));
        if (command == u"request_tunnel"_s)
            return FakeResponse::json(QJsonDocument(state->tunnel).toJson(QJsonDocument::Compact));
        return FakeResponse::json(R"({"errno":1})", 400);
    });
}

QString FakeQuickConnectRelay::hostAndPort() const
{
    return u"127.0.0.1:"_s + QString::number(m_http.port());
}

QUrl FakeQuickConnectRelay::url() const
{
    return QUrl(m_http.baseUrl());
}

void FakeQuickConnectRelay::setServerInfoAnswer(const QJsonObject &answer)
{
    QMutexLocker lock(&m_state->mutex);
    m_state->serverInfo = answer;
}

void FakeQuickConnectRelay::setTunnelAnswer(const QJsonObject &answer)
{
    QMutexLocker lock(&m_state->mutex);
    m_state->tunnel = answer;
}

QList<FakeRequest> FakeQuickConnectRelay::requestsWithCommand(const QString &command) const
{
    QList<FakeRequest> out;
    // Parses the recorded bodies the same way the route does, so commands the relay refused can be
    // found as well.
    for (const FakeRequest &request : m_http.requests())
        if (QJsonDocument::fromJson(request.body).object().value(u"command"_s).toString() ==
            command)
            out.append(request);
    return out;
}

QJsonObject FakeQuickConnectRelay::connectedAnswer(quint16 port, std::optional<quint16> relayPort,
                                                   std::optional<quint16> httpsPort,
                                                   const QString &controlHost)
{
    QJsonObject answer = QJsonDocument::fromJson(
                             fakeAudioStationFixture(u"quickconnect/server_info_connected.json"_s))
                             .object();
    // A copy of the fixture's server object: "external" and "interface" are replaced, other keys
    // stay as recorded, and the result is inserted back into the answer.
    QJsonObject server = answer.value(u"server"_s).toObject();
    server.insert(u"external"_s, QJsonObject{{u"ip"_s, u"127.0.0.1"_s}, {u"ipv6"_s, u"::"_s}});
    server.insert(u"interface"_s, QJsonArray{QJsonObject{{u"ip"_s, u"127.0.0.1"_s},
                                                         {u"ipv6"_s, QJsonArray()},
                                                         {u"name"_s, u"eth0"_s}}});
    answer.insert(u"server"_s, server);
    // Built anew instead of edited, so no port or relay address from the fixture remains. Without
    // a relay port both relay keys are absent, not empty.
    QJsonObject service{{u"port"_s, port}};
    if (relayPort) {
        service.insert(u"relay_ip"_s, u"127.0.0.1"_s);
        service.insert(u"relay_port"_s, *relayPort);
    }
    if (httpsPort)
        service.insert(u"https_port"_s, *httpsPort);
    answer.insert(u"service"_s, service);
    answer.insert(u"env"_s, QJsonObject{{u"control_host"_s, controlHost}});
    return answer;
}

QJsonObject FakeQuickConnectRelay::sitesAnswer(const QStringList &sites)
{
    // Put together without the fixture, so it has no "server" or "service" object; the client gets
    // nothing but the list of sites to go on with.
    return QJsonObject{{u"command"_s, u"get_server_info"_s},
                       {u"errno"_s, 4},
                       {u"sites"_s, QJsonArray::fromStringList(sites)},
                       {u"version"_s, 1}};
}
