#pragma once

#include "fakehttpserver.h"
#include "fakeserverkinds.h"
#include "servers/xmlelement.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <mutex>

// The library a fake Plex media server holds: items as the server writes them.
struct FakePlexLibrary {
    XmlElement root;     // the server's root reply
    XmlElement sections; // "library/sections"
    QString musicSectionKey;
    QList<XmlElement> tracks;
    QList<XmlElement> albums;
    QList<XmlElement> artists;
    QList<XmlElement> playlists;
    QHash<QString, QStringList> playlistEntries;  // playlist id -> track rating keys
    QHash<QString, XmlElement> metadataOverrides; // id -> a whole metadata reply
    QHash<QString, XmlElement> lyricStreams;      // stream id -> a whole stream reply

    // The replies of tests/fixtures/plex/server.
    static FakePlexLibrary fromFixtures();
    // The generated library of the fake kit, as a Plex server writes it.
    static FakePlexLibrary fromLibrary(const FakeLibrary &library);
};

// A Plex media server on loopback that serves a FakePlexLibrary, applies the
// writes it is sent and records every request. Every request must carry the
// account token (header or query), as the real server insists.
class FakePlexServer {
public:
    static constexpr char16_t kToken[] = u"acct-token-5Qm2Zx";

    explicit FakePlexServer(FakePlexLibrary library = FakePlexLibrary::fromFixtures());
    // Serves on a server of the caller's, which must outlive this object; it
    // answers what the server's own routes do not.
    FakePlexServer(FakeHttpServer &server, FakePlexLibrary library);

    FakeHttpServer &http() { return *m_http; }
    QString baseUrl() const { return m_http->baseUrl(); }
    QList<FakeRequest> requests() const { return m_http->requests(); }
    QList<FakeRequest> requestsTo(const QString &path) const { return m_http->requestsTo(path); }
    void clearRequests() { m_http->clearRequests(); }

    // Answers every matching request with this status instead of serving it.
    void failWhen(std::function<bool(const FakeRequest &)> matches, int status = 500);

    // A copy of the library as it stands after the writes so far.
    FakePlexLibrary library() const;
    // The server's library changed under it, as after a scan.
    void replaceLibrary(FakePlexLibrary library);

private:
    FakeResponse handle(const FakeRequest &request);
    FakeResponse serve(const FakeRequest &request);

    mutable std::mutex m_mutex;
    FakePlexLibrary m_library;
    std::function<bool(const FakeRequest &)> m_failWhen;
    int m_failStatus = 500;
    int m_nextPlaylistId = 9001;
    std::unique_ptr<FakeHttpServer> m_owned;
    FakeHttpServer *m_http;
};

// The account service: signs in one account (with a verification code when
// asked to) and lists its resources, with the media server's port filled in.
class FakePlexAccountService {
public:
    static constexpr char16_t kUsername[] = u"alice";
    static constexpr char16_t kPassword[] = u"s3cret pass&word";
    static constexpr char16_t kVerificationCode[] = u"123456";

    // `serverPort` is what "{{serverPort}}" in the resource list becomes.
    explicit FakePlexAccountService(quint16 serverPort);
    // Adds the service's two routes to a server of the caller's, for this account.
    FakePlexAccountService(FakeHttpServer &server, quint16 serverPort, const FakeAccount &account);

    QString baseUrl() const { return m_http->baseUrl(); }
    FakeHttpServer &http() { return *m_http; }
    QList<FakeRequest> requests() const { return m_http->requests(); }
    QList<FakeRequest> requestsTo(const QString &path) const { return m_http->requestsTo(path); }

    void setRequiresVerificationCode(bool required);
    // Serves another file of tests/fixtures/plex/account as the resource list.
    void setResourcesFixture(const QString &name);
    // What "{{otherServerPort}}" in the resource list becomes.
    void setOtherServerPort(quint16 port);

private:
    void addRoutes();
    FakeResponse signIn(const FakeRequest &request);
    FakeResponse resources(const FakeRequest &request);

    mutable std::mutex m_mutex;
    bool m_requiresCode = false;
    QString m_resourcesFixture = QStringLiteral("resources.xml");
    FakeAccount m_account;
    quint16 m_serverPort;
    quint16 m_otherServerPort = 0;
    quint16 m_closedPort;
    std::unique_ptr<FakeHttpServer> m_owned;
    FakeHttpServer *m_http;
};

// The runner's Plex: the account service and the media server on one server.
void installFakePlex(FakeHttpServer &server, const FakeLibrary &library,
                     const FakeAccount &account);

// Text of a file under tests/fixtures/plex.
QByteArray plexFixture(const QString &relativePath);
// The element tree written back as an XML document.
QByteArray plexXmlDocument(const XmlElement &root);
// A loopback port nobody listens on: connections to it are refused at once.
quint16 closedLoopbackPort();
