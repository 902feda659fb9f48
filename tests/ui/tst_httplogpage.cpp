/*
 * Sends requests through an HttpClient to a local server and checks what the log page, its state
 * object and the custom-API settings state make of them. An exchange passes through the
 * RequestLogInterceptor added in init(), which keeps the last one in process-wide storage;
 * HttpLogPageState copies it from there when it is made or refreshed. The tests share m_lyricUrl,
 * which the interceptor reads through a lambda, so a test sets it before it sends. The final test
 * loads the real QML page and reads its items by object name.
 */
#include "core/localization.h"
#include "fakehttpserver.h"
#include "qmlguard.h"
#include "quickitems.h"
#include "servers/httpclient.h"
#include "servers/requestlog.h"
#include "taskrunner.h"
#include "testenvironment.h"
#include "ui/overlay/modaloverlaynotifier.h"
#include "ui/settings/customapisettingspagestate.h"
#include "ui/settings/httplogpagestate.h"

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <memory>

// Refers to the statically linked QML plugin so that it is linked in and registered; without this
// the engine could not load the page below.
Q_IMPORT_QML_PLUGIN(VelloriaPlugin)

using namespace Qt::StringLiterals;

namespace {

// Gives a port with no listener. Listening without a port number lets the system pick a free one,
// and the probe's destructor closes it on return, so a later connection is refused unless another
// process takes the port in between.
quint16 closedPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    return probe.serverPort();
}

// Keeps the order of the sections, so a comparison with a list checks the order as well as the
// presence of the keys.
QStringList keysOf(const QVariantList &sections)
{
    QStringList keys;
    for (const QVariant &s : sections)
        keys << s.toMap().value(u"key"_s).toString();
    return keys;
}

// A missing section gives "(absent)" and not an empty text, so a failed comparison tells the two
// apart.
QString textOf(const QVariantList &sections, const QString &key)
{
    for (const QVariant &s : sections)
        if (s.toMap().value(u"key"_s) == key)
            return s.toMap().value(u"text"_s).toString();
    return u"(absent)"_s;
}

} // namespace

// The request-log page over real exchanges with a loopback lyric service.
class TestHttpLogPage : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { setAppLanguage(u"en"_s); }
    void init()
    {
        // The last exchange outlives the test that made it. Without clearing it, the checks that
        // start from an empty log would see the exchange of an earlier test.
        clearLastHttpExchange();
        m_client = std::make_unique<HttpClient>();
        m_client->addInterceptor(std::make_shared<RequestLogInterceptor>(
            [this] { return std::optional<QString>(m_lyricUrl); }));
    }

    void headerLines_data()
    {
        QTest::addColumn<HttpHeaders>("headers");
        QTest::addColumn<QString>("lines");
        QTest::newRow("one per line, in order")
            << HttpHeaders{{u"Accept"_s, u"*/*"_s}, {u"X-A"_s, u"1"_s}} << u"Accept: */*\nX-A: 1"_s;
        // Names match without regard to case. The joined line stands where the name first came and
        // keeps that spelling: set-cookie: a and Set-Cookie: b become "set-cookie: a, b", ahead of
        // x.
        QTest::newRow("a repeated name joins its values")
            << HttpHeaders{{u"set-cookie"_s, u"a"_s}, {u"x"_s, u"1"_s}, {u"Set-Cookie"_s, u"b"_s}}
            << u"set-cookie: a, b\nx: 1"_s;
        QTest::newRow("none") << HttpHeaders{} << QString();
    }
    void headerLines()
    {
        QFETCH(HttpHeaders, headers);
        QFETCH(QString, lines);
        QCOMPARE(httpHeaderLines(headers), lines);
    }

    // A whole exchange shows all six sections, masked as it was kept; the
    // page keeps its copy until Refresh.
    void fullExchangeAndRefresh()
    {
        FakeHttpServer service;
        // The path is registered without a query, so it answers both the title=a and the title=b
        // request.
        service.get(u"/lyric/search"_s,
                    FakeResponse::json(R"([{"id":"1"}])").withHeader("X-Served-By", "loopback"));
        m_lyricUrl = service.baseUrl() + u"lyric"_s;

        HttpLogPageState empty;
        QVERIFY(!empty.hasData());
        QVERIFY(empty.sections().isEmpty());

        HttpRequest request;
        // The token and both header values must come out as ***, while title=a stays readable.
        request.url = service.url(u"lyric/search?title=a&token=sekrit"_s);
        request.headers = {{u"Authorization"_s, u"Bearer key"_s}, {u"Cookie"_s, u"sid=abc"_s}};
        QVERIFY(!runTask(m_client->send(request)).failed());

        // Made after the exchange, so it has data at once, without a call to refresh().
        HttpLogPageState state;
        QVERIFY(state.hasData());
        const QVariantList sections = state.sections();
        QCOMPARE(keysOf(sections), (QStringList{u"address"_s, u"method"_s, u"requestHeaders"_s,
                                                u"code"_s, u"responseHeaders"_s, u"body"_s}));
        QCOMPARE(sections.first().toMap().value(u"title"_s).toString(), u"Request Address"_s);
        QCOMPARE(textOf(sections, u"address"_s),
                 service.baseUrl() + u"lyric/search?title=a&token=***"_s);
        QCOMPARE(textOf(sections, u"method"_s), u"GET"_s);
        const QString requestHeaders = textOf(sections, u"requestHeaders"_s);
        QVERIFY2(requestHeaders.contains(u"Authorization: ***"_s), qPrintable(requestHeaders));
        QVERIFY2(requestHeaders.contains(u"Cookie: ***"_s), qPrintable(requestHeaders));
        QVERIFY(!requestHeaders.contains(u"Bearer"_s));
        QCOMPARE(textOf(sections, u"code"_s), u"200"_s);
        QVERIFY(textOf(sections, u"responseHeaders"_s).contains(u"X-Served-By: loopback"_s));
        QCOMPARE(textOf(sections, u"body"_s), uR"([{"id":"1"}])"_s);
        // The flag picks the Chinese titles, although the app language was set to English.
        QCOMPARE(httpExchangeSections(*state.record(), true).first().toMap().value(u"title"_s),
                 u"请求地址"_s);

        // This exchange replaces the one held in the log, yet the state must still show title=a
        // until refresh() copies the new one.
        request.url = service.url(u"lyric/search?title=b"_s);
        QVERIFY(!runTask(m_client->send(request)).failed());
        QCOMPARE(textOf(state.sections(), u"address"_s),
                 service.baseUrl() + u"lyric/search?title=a&token=***"_s);
        QSignalSpy changed(&state, &HttpLogPageState::changed);
        state.refresh();
        QCOMPARE(changed.size(), 1);
        QCOMPARE(textOf(state.sections(), u"address"_s),
                 service.baseUrl() + u"lyric/search?title=b"_s);
    }

    // An exchange that never got an answer: address, method, headers only.
    void exchangeWithoutAnswer()
    {
        // The port is closed, so the connection fails before any status, response header or body
        // exists.
        m_lyricUrl = u"http://127.0.0.1:"_s + QString::number(closedPort());
        HttpRequest request;
        request.url = QUrl(m_lyricUrl + u"/l"_s);
        request.headers = {{u"Accept"_s, u"application/json"_s}};
        QVERIFY(runTask(m_client->send(request)).failed());
        HttpLogPageState state;
        QCOMPARE(keysOf(state.sections()),
                 (QStringList{u"address"_s, u"method"_s, u"requestHeaders"_s}));
        // Without request headers their section is left out too, not shown with an empty text.
        request.headers.clear();
        QVERIFY(runTask(m_client->send(request)).failed());
        state.refresh();
        QCOMPARE(keysOf(state.sections()), (QStringList{u"address"_s, u"method"_s}));
    }

    // The custom-API page offers the log once an exchange is held, also when
    // the call came after the page was made.
    void customApiRowFollowsTheLog()
    {
        // Made while the log is empty, so the flag starts false. The exchange below does not go
        // through this object; refreshLastRequest() makes it look again and signal the change
        // once.
        CustomApiSettingsPageState api;
        QVERIFY(!api.hasLastRequest());
        FakeHttpServer service;
        service.get(u"/lyric"_s, FakeResponse::json("[]"));
        m_lyricUrl = service.baseUrl() + u"lyric"_s;
        HttpRequest request;
        request.url = service.url(u"lyric"_s);
        QVERIFY(!runTask(m_client->send(request)).failed());
        QSignalSpy changed(&api, &CustomApiSettingsPageState::hasLastRequestChanged);
        api.refreshLastRequest();
        QVERIFY(api.hasLastRequest());
        QCOMPARE(changed.size(), 1);
    }

    // The page binds the sections, and says "No Data" without an exchange.
    void pageShowsTheSections()
    {
        QQmlEngine engine;
        // Set up before the component is created, so that warnings raised while the page loads are
        // collected as well as later ones.
        QmlWarningGuard guard(engine);
        QQmlComponent component(&engine, QUrl(u"qrc:/Velloria/HttpLogPage.qml"_s));
        // Declared after the engine and the component, so the page is destroyed before both.
        std::unique_ptr<QObject> page(component.create());
        QVERIFY2(page, qPrintable(component.errorString()));
        QQuickItem *noData = quickItemNamed(page.get(), u"noDataText"_s);
        QVERIFY(noData && noData->isVisible());
        QCOMPARE(noData->property("text").toString(), u"No Data"_s);

        FakeHttpServer service;
        service.get(u"/lyric"_s, FakeResponse::json("{}"));
        m_lyricUrl = service.baseUrl() + u"lyric"_s;
        HttpRequest request;
        request.url = service.url(u"lyric?id=1"_s);
        QVERIFY(!runTask(m_client->send(request)).failed());
        // Calls the button's signal by name, which runs its handler without a window or a mouse
        // event.
        QMetaObject::invokeMethod(quickItemNamed(page.get(), u"refreshButton"_s), "clicked");
        QVERIFY(!noData->isVisible());
        // A section's item is named by the same key that sections() gives, here "address".
        QQuickItem *address = quickItemNamed(page.get(), u"httpLogSection_address"_s);
        QVERIFY(address);
        QCOMPARE(address->property("title").toString(), u"Request Address"_s);
        QVERIFY(quickItemNamed(page.get(), u"httpLogSection_body"_s));
        // Several items share the name httpLogText, so the test gathers their texts and looks for
        // the address among them; the joined list is printed on failure.
        QStringList texts;
        for (QQuickItem *text : quickItemsNamed(page.get(), u"httpLogText"_s))
            texts << text->property("text").toString();
        QVERIFY2(texts.contains(service.baseUrl() + u"lyric?id=1"_s), qPrintable(texts.join(u'|')));
        QVERIFY2(guard.warnings().isEmpty(), qPrintable(guard.warnings().join(u'\n')));
    }

private:
    // Replaced before each test, so interceptors do not pile up on one client.
    std::unique_ptr<HttpClient> m_client;
    // Not reset between tests. The lambda in init() reads its value when it is called, so setting
    // it after init() is enough.
    QString m_lyricUrl;
};

// The moc output is included below because the Q_OBJECT class is defined in this source file and
// not in a header.
VELLORIA_TEST_GUI_MAIN(TestHttpLogPage)
#include "tst_httplogpage.moc"
