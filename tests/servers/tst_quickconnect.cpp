/*
 * Checks how a QuickConnect ID becomes a list of server addresses, and when a client asks for that
 * list again. The parsing tests feed JSON fixtures, some edited in memory, straight to the parser
 * and compare the URLs in order. The network tests point the process-wide relay address in
 * OutsideServices at a fake on loopback, script its answer, run a login, ping or lookup through
 * the harness, then compare the host list, the chosen index and the requests the fakes recorded.
 * The address is shared state: a test has to set it before the harness acts, and cleanup() puts it
 * back.
 */
#include "audiostationharness.h"
#include "fixtures.h"
#include "servers/audiostation/quickconnectserverinfo.h"
#include "servers/hostprobe.h"
#include "servers/outsideservices.h"
#include "testenvironment.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>

using namespace Qt::StringLiterals;

namespace {
// A missing file aborts the whole run, but text that does not parse, or whose root is not an
// object, gives an empty object and surfaces only in the test that uses it.
QJsonObject fixture(const QString &name)
{
    QFile file(fixturePath(u"audiostation/quickconnect/"_s + name));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", qPrintable(name));
    return QJsonDocument::fromJson(file.readAll()).object();
}

// Looks one folder higher than fixture() does, so callers name the subfolder themselves, as in
// tls/untrusted.crt.
QByteArray fixtureBytes(const QString &name)
{
    QFile file(fixturePath(u"audiostation/"_s + name));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", qPrintable(name));
    return file.readAll();
}

// An HTTPS server on loopback whose certificate nobody trusts. It answers
// every request with a success, so a client that skipped the certificate
// check would take it for a working line.
class UntrustedTlsServer {
public:
    UntrustedTlsServer()
    {
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.setLocalCertificate(QSslCertificate(fixtureBytes(u"tls/untrusted.crt"_s)));
        // QSslKey has to be told the algorithm. Replacing the fixture with a key that is not RSA
        // means changing this argument too.
        tls.setPrivateKey(QSslKey(fixtureBytes(u"tls/untrusted.key"_s), QSsl::Rsa));
        m_server.setSslConfiguration(tls);
        // This signal comes when a handshake begins, whatever its outcome, so a client that
        // refuses the certificate is still counted. That tells a refused line from one that was
        // never tried.
        QObject::connect(&m_server, &QSslServer::startedEncryptionHandshake, &m_server,
                         [this](QSslSocket *) { ++m_handshakes; });
        // QSslServer queues a connection only once its handshake has completed, so acceptAll()
        // does not see clients that broke off.
        QObject::connect(&m_server, &QTcpServer::pendingConnectionAvailable, &m_server,
                         [this] { acceptAll(); });
        // No port is given, so the system picks a free one; port() is valid as soon as the
        // constructor returns.
        if (!m_server.listen(QHostAddress::LocalHost))
            qFatal("UntrustedTlsServer: cannot bind to 127.0.0.1");
    }

    quint16 port() const { return m_server.serverPort(); }
    int handshakes() const { return m_handshakes; }
    // Stays 0 while clients reject the certificate, because counting needs a complete request
    // header to arrive over the encrypted connection.
    int answered() const { return m_answered; }

private:
    void acceptAll()
    {
        // Drains the queue until it yields null, so several connections behind one signal are all
        // picked up.
        while (QTcpSocket *socket = m_server.nextPendingConnection()) {
            QObject::connect(socket, &QIODevice::readyRead, socket, [this, socket] {
                // A request may arrive in pieces, so bytes are gathered per socket until the blank
                // line that ends the header.
                m_buffers[socket] += socket->readAll();
                if (!m_buffers[socket].contains("\r\n\r\n"))
                    return;
                ++m_answered;
                // Content-Length is the exact size of the body, 16 bytes for {"success":true};
                // change both together.
                socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n"
                              "Content-Length: 16\r\nConnection: close\r\n\r\n"
                              "{\"success\":true}");
                // Closes only after the pending bytes are written, so the answer is not cut off.
                socket->disconnectFromHost();
            });
        }
    }

    QSslServer m_server;
    QHash<QTcpSocket *, QByteArray> m_buffers;
    int m_handshakes = 0;
    int m_answered = 0;
};

// Returns a copy of the answer with one field of its service object changed. Passing
// QJsonValue::Undefined removes the field, which is how the rows without a port are made.
QJsonObject withService(QJsonObject answer, const QString &key, const QJsonValue &value)
{
    QJsonObject service = answer.value(u"service"_s).toObject();
    if (value.isUndefined())
        service.remove(key);
    else
        service.insert(key, value);
    // toObject() gave a copy, so the edit is lost unless the object is put back.
    answer.insert(u"service"_s, service);
    return answer;
}
} // namespace

class TestQuickConnect : public QObject {
    Q_OBJECT

private:
    // Read while the test object is constructed, before a test function can overwrite the address.
    QString m_defaultRelay = OutsideServices::instance().quickConnectRelay;

    // Parsing the body makes comparisons independent of the order in which the client wrote the
    // keys.
    static QJsonObject relayBody(const FakeRequest &request)
    {
        return QJsonDocument::fromJson(request.body).object();
    }

private Q_SLOTS:
    // Qt Test calls this after each test function and data row, failed ones too, so the address of
    // a fake that is already gone does not leak into the next test.
    void cleanup() { OutsideServices::instance().quickConnectRelay = m_defaultRelay; }

    void relayDefaultsToTheRealService()
    {
        QCOMPARE(m_defaultRelay, u"https://global.quickconnect.to/"_s);
    }

    // The lists are compared with their order, since the order decides which line is preferred:
    // LAN, WAN, IPv6, then relay.
    void hostUrls_data()
    {
        QTest::addColumn<QJsonObject>("answer");
        QTest::addColumn<QStringList>("urls");
        QTest::addColumn<QString>("site");

        const QJsonObject connected = fixture(u"server_info_connected.json"_s);
        // The relay line has its own port, 34012, while the three direct lines share 5050. The
        // IPv6 address needs brackets to keep its colons apart from the port.
        QTest::newRow("LAN, WAN, IPv6 of type 0, relay")
            << connected
            << QStringList{u"http://192.168.1.20:5050/"_s, u"http://203.0.113.7:5050/"_s,
                           u"http://[2001:db8::20]:5050/"_s, u"http://198.51.100.3:34012/"_s}
            << QString();
        // The fallback to 5000 touches only the direct lines; the relay line keeps 34012.
        QTest::newRow("no port means 5000")
            << withService(connected, u"port"_s, QJsonValue::Undefined)
            << QStringList{u"http://192.168.1.20:5000/"_s, u"http://203.0.113.7:5000/"_s,
                           u"http://[2001:db8::20]:5000/"_s, u"http://198.51.100.3:34012/"_s}
            << QString();
        // Three HTTPS lines are added ahead of the three plain ones and the relay, seven in all.
        // The relay gets no HTTPS twin.
        QTest::newRow("TLS lines come first")
            << withService(connected, u"https_port"_s, 5051)
            << QStringList{u"https://192.168.1.20:5051/"_s,   u"https://203.0.113.7:5051/"_s,
                           u"https://[2001:db8::20]:5051/"_s, u"http://192.168.1.20:5050/"_s,
                           u"http://203.0.113.7:5050/"_s,     u"http://[2001:db8::20]:5050/"_s,
                           u"http://198.51.100.3:34012/"_s}
            << QString();
        QTest::newRow("no IPv6 of type 0, no relay")
            << fixture(u"server_info_no_relay.json"_s)
            << QStringList{u"http://192.168.1.20:5000/"_s, u"http://203.0.113.7:5000/"_s}
            << QString();
        // An answer without a connection is not an error: the URL list is empty and the site says
        // where to ask next.
        QTest::newRow("not connected, sites")
            << fixture(u"server_info_sites.json"_s) << QStringList{} << u"second.relay.test"_s;
        QTest::newRow("not connected, nothing")
            << fixture(u"server_info_unknown.json"_s) << QStringList{} << QString();
    }

    void hostUrls()
    {
        QFETCH(QJsonObject, answer);
        QFETCH(QStringList, urls);
        QFETCH(QString, site);
        const QuickConnectServerInfo info = quickConnectServerInfoFromJson(answer);
        QCOMPARE(quickConnectHostUrls(info), urls);
        // A missing site and an empty one look the same here; connectedAnswerFields() checks for
        // real absence.
        QCOMPARE(info.site.value_or(QString()), site);
    }

    void connectedAnswerFields()
    {
        const QuickConnectServerInfo info =
            quickConnectServerInfoFromJson(fixture(u"server_info_connected.json"_s));
        QCOMPARE(info.controlHost, u"control.relay.test"_s);
        QVERIFY(!info.site);
        const QuickConnectServerInfo noRelay =
            quickConnectServerInfoFromJson(fixture(u"server_info_no_relay.json"_s));
        QVERIFY(!noRelay.relayUrl);
        QVERIFY(!noRelay.ipv6Url);
    }

    // Each row spoils one part of an otherwise good answer, so a failing row points at that part.
    void malformedConnectedAnswerFails_data()
    {
        QTest::addColumn<QJsonObject>("answer");
        const QJsonObject connected = fixture(u"server_info_connected.json"_s);
        QJsonObject server = connected.value(u"server"_s).toObject();

        QJsonObject noExternal = connected;
        // Every row edits its own copy of the server object, so the damage does not add up from
        // row to row.
        QJsonObject s1 = server;
        s1.remove(u"external"_s);
        noExternal.insert(u"server"_s, s1);
        QTest::newRow("no external") << noExternal;

        QJsonObject noInterface = connected;
        QJsonObject s2 = server;
        s2.insert(u"interface"_s, QJsonArray());
        noInterface.insert(u"server"_s, s2);
        QTest::newRow("empty interface list") << noInterface;

        // An address is placed in a URL: anything that is not a host is refused.
        QJsonObject injected = connected;
        QJsonObject s3 = server;
        s3.insert(u"external"_s, QJsonObject{{u"ip"_s, u"evil.test/x?y=@"_s}});
        injected.insert(u"server"_s, s3);
        QTest::newRow("address with a path") << injected;

        // Unlike the direct port, which falls back to 5000, a relay port has no default, so
        // leaving it out is an error.
        QTest::newRow("relay without a port")
            << withService(connected, u"relay_port"_s, QJsonValue::Undefined);
        // Ports end at 65535. Cut down to 16 bits, 70000 would quietly turn into 4464.
        QTest::newRow("port out of range") << withService(connected, u"port"_s, 70000);
    }

    void malformedConnectedAnswerFails()
    {
        QFETCH(QJsonObject, answer);
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, quickConnectServerInfoFromJson(answer));
    }

    // Starts with no hosts at all, only the ID, so every address the login uses must come from the
    // relay.
    void idResolvesToTheFirstAnsweringLine()
    {
        FakeAudioStation fake;
        FakeQuickConnectRelay relay;
        OutsideServices::instance().quickConnectRelay = relay.url().toString();
        const quint16 dead = closedLoopbackPort();
        // The first port serves both direct lines and the second the relay line, so only the last
        // of the three lines can answer.
        relay.setServerInfoAnswer(FakeQuickConnectRelay::connectedAnswer(dead, fake.http().port()));

        AudioStationHarness h({}, u"alice"_s, u"s3cret & more"_s, u"myds"_s);
        QList<bool> switches;
        h.registry.onHostSwitched = [&switches](const HostSwitchedEvent &e) {
            switches.append(e.isMainHost);
        };
        QVERIFY(h.login());

        const QString deadLine = u"http://127.0.0.1:"_s + QString::number(dead) + u'/';
        // The LAN and WAN lines are the same loopback address here. Duplicates stay in the list,
        // which is why the working line has index 2 and not 1.
        QCOMPARE(h.config->hosts, (QStringList{deadLine, deadLine, fake.baseUrl()}));
        QCOMPARE(h.api->hostIndex, 2);
        // One switch is reported, and with index 2 chosen it is not to the main host.
        QCOMPARE(switches, QList<bool>{false});
        QVERIFY(h.api->connected);
        QCOMPARE(fake.signInCount(), 1);
        QVERIFY(h.saves >= 1);

        const QList<FakeRequest> lookups = relay.requestsWithCommand(u"get_server_info"_s);
        QCOMPARE(lookups.size(), 1);
        QCOMPARE(lookups.first().path, u"/Serv.php"_s);
        // Comparing the whole object also catches extra fields and wrong types: version is the
        // string "1", while get_ca_fingerprints is a real boolean.
        QCOMPARE(relayBody(lookups.first()), (QJsonObject{{u"version"_s, u"1"_s},
                                                          {u"id"_s, u"dsm"_s},
                                                          {u"serverID"_s, u"myds"_s},
                                                          {u"get_ca_fingerprints"_s, true},
                                                          {u"command"_s, u"get_server_info"_s}}));
        QVERIFY(!lookups.first().header(u"cookie"_s));
    }

    void tlsLinesComeFirstAndAreChecked()
    {
        FakeAudioStation fake;
        FakeQuickConnectRelay relay;
        UntrustedTlsServer untrusted;
        OutsideServices::instance().quickConnectRelay = relay.url().toString();
        // The server's TLS port presents a certificate nobody vouches for: the
        // HTTPS lines are tried and refused, never taken by skipping the check.
        relay.setServerInfoAnswer(FakeQuickConnectRelay::connectedAnswer(
            fake.http().port(), closedLoopbackPort(), untrusted.port()));
        AudioStationHarness h({}, u"alice"_s, u"s3cret & more"_s, u"myds"_s);
        QVERIFY(h.login());
        // Two HTTPS lines, two plain direct lines and one relay line.
        QCOMPARE(h.config->hosts.size(), 5);
        const QString tlsLine = u"https://127.0.0.1:"_s + QString::number(untrusted.port()) + u'/';
        QCOMPARE(h.config->hosts.mid(0, 2), (QStringList{tlsLine, tlsLine}));
        QCOMPARE(h.api->hostIndex, 2);
        QCOMPARE(h.config->hosts.at(2), fake.baseUrl());
        // The two counters belong together: the handshakes show that the HTTPS lines were tried,
        // the zero below that no request went through them.
        QVERIFY(untrusted.handshakes() >= 1);
        QCOMPARE(untrusted.answered(), 0);
    }

    // The rows sit on both sides of the limit: three hops need four lookups and still succeed,
    // four hops would need a fifth.
    void sitesAreFollowedAFewTimes_data()
    {
        QTest::addColumn<int>("hops");
        QTest::addColumn<bool>("found");
        QTest::newRow("one other site") << 1 << true;
        QTest::newRow("three other sites") << 3 << true;
        QTest::newRow("four other sites") << 4 << false;
    }

    void sitesAreFollowedAFewTimes()
    {
        QFETCH(int, hops);
        QFETCH(bool, found);
        FakeAudioStation fake;
        std::vector<std::unique_ptr<FakeQuickConnectRelay>> relays;
        // All relays must exist before they are linked, because each answer names the host and
        // port of the next one.
        for (int i = 0; i <= hops; ++i)
            relays.push_back(std::make_unique<FakeQuickConnectRelay>());
        // The next relay stands first in the list. The name x.test does not resolve in public DNS,
        // so following the second entry would break the chain.
        for (int i = 0; i < hops; ++i)
            relays[i]->setServerInfoAnswer(
                FakeQuickConnectRelay::sitesAnswer({relays[i + 1]->hostAndPort(), u"x.test"_s}));
        relays[hops]->setServerInfoAnswer(
            FakeQuickConnectRelay::connectedAnswer(fake.http().port(), closedLoopbackPort()));
        OutsideServices::instance().quickConnectRelay = relays[0]->url().toString();

        AudioStationHarness h({}, u"alice"_s, u"s3cret & more"_s, u"myds"_s);
        const auto info = runTask(h.api->lookupQuickConnectServer(u"myds"_s));
        QVERIFY(!info.failed());
        // Running out of hops is an empty result, not a failure of the task.
        QCOMPARE(info.value->has_value(), found);
        // With four hops, relays 0 to 3 are asked once each and relay 4 never, although it holds
        // the answer. With three, all four relays are asked.
        for (int i = 0; i <= hops; ++i)
            QCOMPARE(relays[i]->requestsWithCommand(u"get_server_info"_s).size(),
                     (found || i < 4) ? 1 : 0);
        // Comes after the counting, since a login sends lookups of its own and would raise the
        // numbers.
        if (!found) {
            QVERIFY(!h.login());
            QVERIFY(h.config->hosts.isEmpty());
        }
    }

    // The first relay offers only dead direct lines and names a control host; the request_tunnel
    // command must go to that host, whose answer supplies the working line.
    void tunnelWhenTheAnswerHasNoRelay()
    {
        FakeAudioStation fake;
        FakeQuickConnectRelay relay, control;
        OutsideServices::instance().quickConnectRelay = relay.url().toString();
        relay.setServerInfoAnswer(FakeQuickConnectRelay::connectedAnswer(
            closedLoopbackPort(), std::nullopt, std::nullopt, control.hostAndPort()));
        control.setTunnelAnswer(
            FakeQuickConnectRelay::connectedAnswer(fake.http().port(), closedLoopbackPort()));
        AudioStationHarness h({}, u"alice"_s, u"s3cret & more"_s, u"myds"_s);
        QVERIFY(h.login());
        // The dead lines of the first answer are gone from the front: the tunnel answer's own list
        // is in use.
        QCOMPARE(h.config->hosts.first(), fake.baseUrl());
        QCOMPARE(h.api->hostIndex, 0);
        const QList<FakeRequest> tunnels = control.requestsWithCommand(u"request_tunnel"_s);
        QCOMPARE(tunnels.size(), 1);
        QCOMPARE(relayBody(tunnels.first()), (QJsonObject{{u"command"_s, u"request_tunnel"_s},
                                                          {u"id"_s, u"dsm"_s},
                                                          {u"version"_s, u"1"_s},
                                                          {u"serverID"_s, u"myds"_s},
                                                          {u"platform"_s, u"MacOSX"_s}}));
    }

    // Covers two ways into a new lookup, a sign-in that times out and later a ping that does.
    void timedOutSignInLooksTheServerUpAgain()
    {
        FakeAudioStation fake;
        FakeQuickConnectRelay relay;
        UnconnectablePort silent;
        OutsideServices::instance().quickConnectRelay = relay.url().toString();
        relay.setServerInfoAnswer(
            FakeQuickConnectRelay::connectedAnswer(fake.http().port(), closedLoopbackPort()));
        AudioStationHarness h({silent.baseUrl()}, u"alice"_s, u"s3cret & more"_s, u"myds"_s);
        QVERIFY(h.login());
        QCOMPARE(h.config->hosts.first(), fake.baseUrl());
        QCOMPARE(relay.requestsWithCommand(u"get_server_info"_s).size(), 1);

        // The chosen line stops answering: the next ping times out, and the
        // lookup and the probe find a line again. (A silent port serves one
        // attempt only.)
        UnconnectablePort stopped;
        // The live line is already second in this list. Finding it first afterwards proves that
        // the list came from a new lookup and that the index did not merely move on to 1.
        h.config->hosts = {stopped.baseUrl(), fake.baseUrl()};
        h.api->hostIndex = 0;
        const auto ping = runTask(h.api->ping());
        QVERIFY(!ping.failed() && *ping.value);
        QCOMPARE(relay.requestsWithCommand(u"get_server_info"_s).size(), 2);
        QCOMPARE(h.config->hosts.first(), fake.baseUrl());
        QCOMPARE(h.api->hostIndex, 0);
    }

    // Without an ID there is nothing to look up, and with a single line nothing to switch to, so
    // the timeout itself is the result.
    void noIdAndOneLineMeansNoProbe()
    {
        FakeQuickConnectRelay relay;
        UnconnectablePort silent;
        OutsideServices::instance().quickConnectRelay = relay.url().toString();
        AudioStationHarness h({silent.baseUrl()});
        const auto login = runTask(h.api->login());
        QVERIFY(login.failureAs<HttpError>());
        QCOMPARE(login.failureAs<HttpError>()->kind(), HttpErrorKind::connectionTimeout);

        UnconnectablePort stillSilent;
        h.config->hosts = {stillSilent.baseUrl()};
        h.credential().audioStationToken = AudioStationToken{u"s"_s, u"d"_s};
        // Puts the session's end a minute ahead, so it does not expire during the ping.
        h.api->sessionValidUntil = QDateTime::currentDateTime().addSecs(60);
        const auto ping = runTask(h.api->ping());
        QVERIFY2(!ping.failed(), qPrintable(AudioStationHarness::failureText(ping.failure)));
        // Where login() fails with the timeout, ping() reports it as a plain false.
        QVERIFY(!*ping.value);
        // Counts requests of every sort, so it covers both the login and the ping above.
        QCOMPARE(relay.http().requestCount(), 0);
        QCOMPARE(h.config->hosts, QStringList{stillSilent.baseUrl()});
    }

    void anAnswerWithoutAddressesKeepsTheLines()
    {
        FakeQuickConnectRelay relay;
        UnconnectablePort silent;
        OutsideServices::instance().quickConnectRelay = relay.url().toString();
        relay.setServerInfoAnswer(fixture(u"server_info_unknown.json"_s));
        AudioStationHarness h({silent.baseUrl()}, u"alice"_s, u"pw"_s, u"myds"_s);
        const auto login = runTask(h.api->login());
        // The lookup itself succeeds but brings no address, so the caller still gets the timeout
        // of the sign-in and the old line stays.
        QCOMPARE(login.failureAs<HttpError>()->kind(), HttpErrorKind::connectionTimeout);
        QCOMPARE(h.config->hosts, QStringList{silent.baseUrl()});
        QCOMPARE(relay.requestsWithCommand(u"get_server_info"_s).size(), 1);
    }
};

// The include after this is needed because a class with Q_OBJECT is defined in a source file, not
// in a header.
VELLORIA_TEST_MAIN(TestQuickConnect)
#include "tst_quickconnect.moc"
