#pragma once

#include "fakehttpserver.h"
#include "fakelibrary.h"
#include "fakeserverkinds.h"
#include "fakesubsonicreplies.h"

#include <QByteArray>
#include <QString>

#include <memory>

// Teaches a server to answer the "rest/" methods the Subsonic connector uses,
// from the library, to the one account: every request's token is checked, and
// a wrong one gets error 40. The runner's installer of the kind "subsonic".
void installFakeSubsonic(FakeHttpServer &server, const FakeLibrary &library,
                         const FakeAccount &account);

// A Subsonic server on loopback for tests: the generated library, and single
// methods made to answer a fixture or any other reply. Records every request.
class FakeSubsonic {
public:
    explicit FakeSubsonic(int songCount = 0, FakeAccount account = {QStringLiteral("alice"),
                                                                    QStringLiteral("sesame")});
    explicit FakeSubsonic(const FakeLibrary &library,
                          FakeAccount account = {QStringLiteral("alice"),
                                                 QStringLiteral("sesame")});

    // Serves another library from now on (a server whose library grew).
    void replaceLibrary(const FakeLibrary &library);

    FakeHttpServer &server() { return m_server; }
    QString baseUrl() const { return m_server.baseUrl(); }
    const FakeLibrary &library() const { return *m_library; }
    const QString &username() const { return m_account.username; }
    const QString &password() const { return m_account.password; }

    // "rest/<method>" answers this reply once the token checks out.
    void serve(const QString &method, FakeResponse response);
    void serveXml(const QString &method, const QByteArray &body);
    // The fixture tests/fixtures/subsonic/<name>.xml.
    void serveFixture(const QString &method, const QString &name);

    // The requests of one method, in the order they came.
    QList<FakeRequest> requestsTo(const QString &method) const;

    static QString fixturesDir();
    static QByteArray fixture(const QString &name);

private:
    FakeHttpServer m_server;
    std::shared_ptr<const FakeLibrary> m_library;
    FakeAccount m_account;
};
