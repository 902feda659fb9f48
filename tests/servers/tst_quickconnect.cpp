#include "servers/audiostation/quickconnectserverinfo.h"
#include "testenvironment.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

using namespace Qt::StringLiterals;

namespace {
QJsonObject fixture(const QString &name)
{
    QFile file(QStringLiteral(AUDIOSTATION_FIXTURES) + u"/quickconnect/"_s + name);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", qPrintable(name));
    return QJsonDocument::fromJson(file.readAll()).object();
}

QJsonObject withService(QJsonObject answer, const QString &key, const QJsonValue &value)
{
    QJsonObject service = answer.value(u"service"_s).toObject();
    if (value.isUndefined())
        service.remove(key);
    else
        service.insert(key, value);
    answer.insert(u"service"_s, service);
    return answer;
}
} // namespace

class TestQuickConnect : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void hostUrls_data()
    {
        QTest::addColumn<QJsonObject>("answer");
        QTest::addColumn<QStringList>("urls");
        QTest::addColumn<QString>("site");

        const QJsonObject connected = fixture(u"server_info_connected.json"_s);
        QTest::newRow("LAN, WAN, IPv6 of type 0, relay")
            << connected
            << QStringList{u"http://192.168.1.20:5050/"_s, u"http://203.0.113.7:5050/"_s,
                           u"http://[2001:db8::20]:5050/"_s, u"http://198.51.100.3:34012/"_s}
            << QString();
        QTest::newRow("no port means 5000")
            << withService(connected, u"port"_s, QJsonValue::Undefined)
            << QStringList{u"http://192.168.1.20:5000/"_s, u"http://203.0.113.7:5000/"_s,
                           u"http://[2001:db8::20]:5000/"_s, u"http://198.51.100.3:34012/"_s}
            << QString();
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

    void malformedConnectedAnswerFails_data()
    {
        QTest::addColumn<QJsonObject>("answer");
        const QJsonObject connected = fixture(u"server_info_connected.json"_s);
        QJsonObject server = connected.value(u"server"_s).toObject();

        QJsonObject noExternal = connected;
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

        QTest::newRow("relay without a port")
            << withService(connected, u"relay_port"_s, QJsonValue::Undefined);
        QTest::newRow("port out of range") << withService(connected, u"port"_s, 70000);
    }

    void malformedConnectedAnswerFails()
    {
        QFETCH(QJsonObject, answer);
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, quickConnectServerInfoFromJson(answer));
    }
};

VELLORIA_TEST_MAIN(TestQuickConnect)
#include "tst_quickconnect.moc"
