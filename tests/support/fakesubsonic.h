#pragma once

#include "fakehttpserver.h"
#include "fakesubsonicreplies.h"

#include <QByteArray>
#include <QString>

// A Subsonic server on loopback: answers the "rest/" methods the connector
// uses from a generated library, checks every request's token against its one
// account (a wrong one gets error 40), and records what it was asked.
// Individual methods can be made to answer a fixture, a file or any reply.
class FakeSubsonic {
public:
    explicit FakeSubsonic(int songCount = 0, QString username = QStringLiteral("alice"),
                          QString password = QStringLiteral("sesame"));

    FakeHttpServer &server() { return m_server; }
    QString baseUrl() const { return m_server.baseUrl(); }
    const FakeSubsonicLibrary &library() const { return *m_library; }
    const QString &username() const { return m_username; }
    const QString &password() const { return m_password; }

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
    std::shared_ptr<const FakeSubsonicLibrary> m_library;
    QString m_username;
    QString m_password;
};
