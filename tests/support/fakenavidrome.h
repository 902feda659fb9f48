#pragma once

#include "fakehttpserver.h"
#include "fakelibrary.h"
#include "fakeserverkinds.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QString>

#include <memory>

// What a fake Navidrome server has handed out; shared with its handlers,
// which run on the server's threads.
class FakeNavidromeState;

// A Navidrome server on loopback. "auth/login" checks the one account and
// hands out a new bearer token and Subsonic salt each time; "api/" resources
// answer only that bearer token and page with X-Total-Count; "rest/" methods
// answer JSON envelopes only to the salt and token of a login (error 40
// otherwise). Items are written as current servers write them (see
// FakeNavidromeJson). Every request is recorded.
class FakeNavidrome {
public:
    explicit FakeNavidrome(int songCount = 0, QString username = QStringLiteral("alice"),
                           QString password = QStringLiteral("sesame"));
    explicit FakeNavidrome(const FakeLibrary &library, QString username = QStringLiteral("alice"),
                           QString password = QStringLiteral("sesame"));
    ~FakeNavidrome();

    // Serves another library from now on (a server whose library grew).
    void replaceLibrary(const FakeLibrary &library);
    // Whether keys whose value is empty are left out, as current servers do
    // (the default), or written, as older ones do.
    void setOmitsEmptyFields(bool omit);

    FakeHttpServer &server() { return m_server; }
    QString baseUrl() const { return m_server.baseUrl(); }
    // The library served now.
    std::shared_ptr<const FakeLibrary> library() const;
    const QString &username() const { return m_account.username; }
    const QString &password() const { return m_account.password; }

    int loginCount() const;
    // The bearer token and Subsonic salt of the last login ("" before one).
    QString lastToken() const;
    QString lastSalt() const;

    // `path` (such as "/api/song" or "/rest/getTopSongs") answers `response`
    // once the request's credentials check out.
    void serve(const QString &method, const QString &path, FakeResponse response);
    void serveFixture(const QString &method, const QString &path, const QString &name,
                      int status = 200);

    static QString fixturesDir();
    // The file tests/fixtures/navidrome/<name>.json.
    static QByteArray fixture(const QString &name);
    static QJsonDocument fixtureJson(const QString &name);

private:
    FakeHttpServer m_server;
    FakeAccount m_account;
    std::shared_ptr<FakeNavidromeState> m_state;
};

// The runner's installer: answers as Navidrome on `server` with a copy of the library.
void installFakeNavidrome(FakeHttpServer &server, const FakeLibrary &library,
                          const FakeAccount &account);
