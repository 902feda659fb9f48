#pragma once

#include "fakeaudiostationlibrary.h"
#include "fakehttpserver.h"
#include "fakeserverkinds.h"

#include <QJsonObject>
#include <QMutex>
#include <QSet>

#include <functional>
#include <memory>

// An Audio Station server on loopback: the API list of "webapi/query.cgi", the
// sign-in API with an optional second factor and trusted devices, the library
// APIs over a FakeAudioStationLibrary, streams, covers and the ping. Session
// cookies are checked on every library request. Requests are recorded by the
// underlying FakeHttpServer.
class FakeAudioStation {
public:
    explicit FakeAudioStation(
        FakeAudioStationLibrary library = FakeAudioStationLibrary::fromFixture());
    ~FakeAudioStation();

    // Teaches a server of the fake-server kit to answer as Audio Station.
    static void install(FakeHttpServer &server, const FakeLibrary &library,
                        const FakeAccount &account);

    FakeHttpServer &http() { return m_http; }
    QString baseUrl() const { return m_http.baseUrl(); }

    void setAccount(const QString &username, const QString &password);
    // The account asks for this six-digit code unless the device is trusted.
    void requireTwoFactor(const QString &code);
    // Leaves APIs out of the API list ("SYNO.AudioStation.Info" and the like).
    void omitApis(const QStringList &names);
    // Sign-ins answer without "set-cookie" headers.
    void setSendCookies(bool send);
    // How a playlist's songs are paged (by the songs' own keys unless changed).
    void setPlaylistPaging(FakeAudioStationLibrary::PlaylistPaging paging);
    // Library requests whose query or form matches get this answer instead.
    void failWhen(std::function<bool(const QueryParams &params)> when,
                  FakeResponse response = FakeResponse::text("server error", 500));
    // Every session issued so far stops being valid.
    void expireSessions();

    // The session id and device id of the last successful sign-in. Like the
    // server, a sign-in hands out a device id only when it asks for one
    // ("enable_device_token"); "" otherwise.
    QString lastSid() const;
    QString lastDid() const;
    int signInCount() const;
    QString otpToken() const;

    // A copy of the library as it stands; changes go through `editLibrary`.
    FakeAudioStationLibrary library() const;
    void editLibrary(const std::function<void(FakeAudioStationLibrary &)> &edit);

    // The query parameters of a GET, or the decoded form of a POST.
    static QueryParams paramsOf(const FakeRequest &request);
    static std::optional<QString> param(const FakeRequest &request, const QString &name);
    // The recorded requests to one API ("SYNO.AudioStation.Playlist"), optionally one method.
    QList<FakeRequest> requestsFor(const QString &api, const QString &method = QString()) const;

private:
    struct State;
    static std::shared_ptr<State> installOn(FakeHttpServer &server,
                                            FakeAudioStationLibrary library);
    FakeHttpServer m_http;
    std::shared_ptr<State> m_state;
};

// The QuickConnect relay service on loopback: "POST /Serv.php" answers the
// lookup and the tunnel request with the answers a test sets.
class FakeQuickConnectRelay {
public:
    FakeQuickConnectRelay();

    FakeHttpServer &http() { return m_http; }
    // "127.0.0.1:<port>", the form in which a relay names a site or control host.
    QString hostAndPort() const;
    QUrl url() const;

    void setServerInfoAnswer(const QJsonObject &answer);
    void setTunnelAnswer(const QJsonObject &answer);
    QList<FakeRequest> requestsWithCommand(const QString &command) const;

    // A connected server whose LAN and WAN addresses are 127.0.0.1 at
    // `port`, with a relay line at `relayPort` when it is given, and no IPv6
    // line. The control host (asked for a tunnel when there is no relay line)
    // is "" unless given, so it is never a real host.
    static QJsonObject connectedAnswer(quint16 port, std::optional<quint16> relayPort,
                                       std::optional<quint16> httpsPort = std::nullopt,
                                       const QString &controlHost = QString());
    static QJsonObject sitesAnswer(const QStringList &sites);

private:
    struct State;
    std::shared_ptr<State> m_state;
    FakeHttpServer m_http;
};
