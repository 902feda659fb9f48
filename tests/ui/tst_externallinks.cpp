/*
 * Checks which addresses externalLinkUrl() lets through and that openExternalLink() logs a refusal
 * without the link's secrets. An empty expected text stands for a refused address.
 */
#include "logcapture.h"
#include "testenvironment.h"
#include "ui/shell/linkopener.h"

#include <QtTest>

using namespace Qt::StringLiterals;

// Links come from server data as well as from the app: only web and mail
// addresses may reach the system's handler.
class TestExternalLinks : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void onlyWebAndMailLinksOpen_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("opened");
        QTest::newRow("https") << u"https://example.org/a?b=1"_s << u"https://example.org/a?b=1"_s;
        // Schemes are compared without regard to case, and QUrl writes them in lower case.
        QTest::newRow("http, any case") << u"HTTP://example.org"_s << u"http://example.org"_s;
        QTest::newRow("mailto") << u"mailto:me@example.org"_s << u"mailto:me@example.org"_s;
        // The %3A hides the colon that ends the scheme, so the address has to be decoded before it
        // is judged; %23 then becomes a real fragment mark.
        QTest::newRow("escaped colon and hash")
            << u"https%3A//example.org/p%23top"_s << u"https://example.org/p#top"_s;
        QTest::newRow("file") << u"file:///etc/passwd"_s << QString();
        QTest::newRow("javascript") << u"javascript:alert(1)"_s << QString();
        QTest::newRow("custom scheme") << u"smb://host/share"_s << QString();
        QTest::newRow("no scheme") << u"example.org"_s << QString();
        QTest::newRow("empty") << QString() << QString();
    }

    void onlyWebAndMailLinksOpen()
    {
        QFETCH(QString, address);
        QFETCH(QString, opened);
        // An empty QUrl prints as an empty string, so one comparison covers both outcomes.
        QCOMPARE(externalLinkUrl(address).toString(), opened);
    }

    void aRefusedLinkIsLoggedMasked()
    {
        LogCapture log;
        openExternalLink(u"file:///music?token=secret123"_s);
        QVERIFY(log.contains(u"链接跳转失败：不支持的链接"_s));
        // The refusal is logged, but the token's value must not reach the log.
        QVERIFY(!log.contains(u"secret123"_s));
    }
};

VELLORIA_TEST_MAIN(TestExternalLinks)
#include "tst_externallinks.moc"
