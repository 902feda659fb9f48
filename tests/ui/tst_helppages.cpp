/*
 * Tests the feedback, log, help and shortcuts pages, mostly through their state objects and free
 * functions, and at the end as real QML components. Links never leave the process: init() puts a
 * recording opener in place of the system's, and the tests read what arrived in m_opened. Toasts,
 * router, language and opener are process-wide, so they are reset around each test or, for the
 * router, put back by the test that pushed a page.
 */
#include "core/appruntime.h"
#include "core/localization.h"
#include "logcapture.h"
#include "qmlguard.h"
#include "quickitems.h"
#include "taskrunner.h"
#include "testenvironment.h"
#include "ui/overlay/modaloverlaynotifier.h"
#include "ui/overlay/shelltimers.h"
#include "ui/overlay/toastlist.h"
#include "ui/settings/feedbackpagestate.h"
#include "ui/settings/latestlogpagestate.h"
#include "ui/shell/keyboardshortcuts.h"
#include "ui/shell/linkopener.h"
#include "ui/shell/menubarstate.h"
#include "ui/shell/router.h"

#include <QFile>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QTemporaryDir>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <memory>

// The QML module is a static plugin; without the import the linker may drop it and the pages
// loaded from qrc would not find their types.
Q_IMPORT_QML_PLUGIN(VelloriaPlugin)

using namespace Qt::StringLiterals;

namespace {

QStringList toastTexts()
{
    QStringList texts;
    for (const auto &toast : ToastList::instance().toasts())
        texts << toast.second;
    return texts;
}

// A failed open is recorded as a test failure but only leaves this helper; the caller runs on.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

} // namespace

// The feedback, latest-log, help and shortcuts pages.
class TestHelpPages : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { setAppLanguage(u"en"_s); }
    void init()
    {
        setShellTimers(&m_timers);
        ToastList::instance().clear();
        m_opened.clear();
        m_opens = true;
        // Stands in for the system's handler, so no mail program or browser starts. It notes each
        // address and answers with m_opens, by which a test plays a system that refuses. The
        // lambda holds this, so cleanup() has to remove it.
        setSystemUrlOpener([this](const QUrl &url) {
            m_opened << url;
            return m_opens;
        });
    }
    void cleanup()
    {
        setSystemUrlOpener(nullptr);
        setShellTimers(nullptr);
        setAppLanguage(u"en"_s);
    }

    void mailLinkByteForByte()
    {
        // The subject is percent-encoded UTF-8: %E3%80%90 and %E3%80%91 are the brackets, %2B is
        // the plus before the build number. Spaces must be %20, because a mailto link takes "+"
        // literally.
        const QString english = feedbackMailLink(u"1.2.0"_s, u"45"_s, FeedbackType::problem, false);
        QCOMPARE(english,
                 u"mailto:feedback@velloria.app?subject="
                 "%E3%80%90Velloriav1.2.0%2B45%E3%80%91%E3%80%90Problem%20Feedback%E3%80%91"
                 "&body="_s);
        // Strict parsing and the round trip show that QUrl passes the link on without changing a
        // byte.
        const QUrl url = QUrl::fromEncoded(english.toLatin1(), QUrl::StrictMode);
        QCOMPARE(url.scheme(), u"mailto"_s);
        QCOMPARE(url.toEncoded(), english.toLatin1());
        // mid(8) cuts off "subject=", which has eight characters, and the split at '&' drops the
        // empty body.
        QCOMPARE(QUrl::fromPercentEncoding(
                     url.query(QUrl::FullyEncoded).mid(8).split(u'&').first().toLatin1()),
                 u"【Velloriav1.2.0+45】【Problem Feedback】"_s);
        const QString chinese = feedbackMailLink(u"1.2.0"_s, u"45"_s, FeedbackType::problem, true);
        QVERIFY(chinese.contains(QString::fromLatin1(QUrl::toPercentEncoding(u"【问题反馈】"_s))));
        QCOMPARE(feedbackTypeLabel(FeedbackType::suggestion, false), u"Feature Request"_s);
        QCOMPARE(feedbackTypeLabel(FeedbackType::other, true), u"其他"_s);
    }

    // Three presses without a type show the way to the log; choosing a type
    // keeps it; the mail goes to the system's opener, and a refusal is told.
    void sendingTheMail()
    {
        // The link carries this version and build number, so they must be set before the mail is
        // sent.
        AppRuntime::setPackageInfo({u"1.2.0"_s, u"45"_s});
        ModalOverlayNotifier overlay;
        FeedbackPageState state;
        state.setProperty("overlay", QVariant::fromValue(&overlay));
        // The check comes before each press, so the log entry must still be hidden after two
        // presses and appear with the third.
        for (int press = 1; press <= 3; ++press) {
            QCOMPARE(state.showsLatestLog(), false);
            state.sendFeedbackMail();
        }
        QVERIFY(state.showsLatestLog());
        QCOMPARE(toastTexts().count(u"Please select feedback type"_s), 3);
        QVERIFY(m_opened.isEmpty());
        // Choosing a type must not take the log entry away again.
        state.choose(int(FeedbackType::problem));
        QVERIFY(state.showsLatestLog());
        state.sendFeedbackMail();
        QCOMPARE(m_opened.size(), 1);
        QCOMPARE(m_opened.first().toEncoded(),
                 feedbackMailLink(u"1.2.0"_s, u"45"_s, FeedbackType::problem, false).toLatin1());
        QVERIFY(!toastTexts().contains(u"Cannot open email app"_s));

        LogCapture log;
        // From here on the opener reports failure, which has to end in a toast.
        m_opens = false;
        state.sendFeedbackMail();
        QVERIFY(toastTexts().contains(u"Cannot open email app"_s));
        // 7 is no feedback type; the choice is ignored and the earlier one stays.
        state.choose(7);
        QCOMPARE(state.chosenType(), int(FeedbackType::problem));
    }

    // The FAQ row and the Help menu open one page; the issue page and the
    // guide go through the link opener.
    void helpAddresses()
    {
        QVERIFY(faqAddress().endsWith(u"/docs/problems"_s));
        QVERIFY(operationGuideAddress().endsWith(u"/docs/guides/operations"_s));
        openFaqPage();
        // value(0) yields an empty URL if nothing was opened, so the comparison fails where
        // first() would assert.
        QCOMPARE(m_opened.value(0).toString(), faqAddress());
    }

    void shortcutsListTheBoundKeys()
    {
        const QVariantList sections = shortcutsPageSections(false);
        QCOMPARE(sections.size(), 2);
        const QVariantList app = sections[0].toMap().value(u"rows"_s).toList();
        QStringList keys;
        for (const QVariant &row : app)
            keys << row.toMap().value(u"keys"_s).toString();
        // The order is part of the expectation. The last row carries a note in its description, as
        // the next check shows.
        QCOMPARE(keys, (QStringList{u"Space"_s, u"Ctrl + ←"_s, u"Ctrl + →"_s, u"Ctrl + ↑"_s,
                                    u"Ctrl + ↓"_s, u"Ctrl + L"_s, u"Alt + Space"_s, u"Alt + ←"_s}));
        QVERIFY(app.last().toMap().value(u"description"_s).toString().startsWith(u"Note:"_s));
        QCOMPARE(sections[1].toMap().value(u"rows"_s).toList().first().toMap().value(u"keys"_s),
                 u"Ctrl + F"_s);
        const QVariantList chinese = shortcutsPageSections(true);
        QCOMPARE(chinese[0].toMap().value(u"title"_s), u"应用内快捷键"_s);
        // Row 6 is "Alt + Space" in the English list above: key names are translated too, not only
        // titles.
        QCOMPARE(chinese[0].toMap().value(u"rows"_s).toList()[6].toMap().value(u"keys"_s),
                 u"Alt + 空格键"_s);
    }

    void latestLogLoads()
    {
        QTemporaryDir dir;
        ModalOverlayNotifier overlay;
        LatestLogPageState page;
        page.setProperty("overlay", QVariant::fromValue(&overlay));
        page.setLogDir(dir.path());
        // An empty directory is not an error: the text stays empty and a toast tells the user.
        awaitTask(loadLatestLog(&page));
        QCOMPARE(page.text(), QString());
        QVERIFY(toastTexts().contains(u"No log file"_s));

        // With two logs present the later one must be shown. Its token is masked and the final
        // line break is gone.
        writeFile(dir.filePath(u"velloria-2024-05-01.log"_s), "yesterday\n");
        writeFile(dir.filePath(u"velloria-2024-05-02.log"_s), "today ?token=abc123\n");
        awaitTask(loadLatestLog(&page));
        QCOMPARE(page.text(), u"today ?token=***"_s);

        LogCapture log;
        // A fresh state, so that its empty text cannot be confused with the text the first page
        // has already loaded.
        LatestLogPageState broken;
        broken.setLogDir(dir.path());
        // The byte C3 opens a two-byte UTF-8 sequence that 28 cannot complete, so the file does
        // not decode. Nothing is shown then, and the log names the file.
        writeFile(dir.filePath(u"velloria-2024-05-03.log"_s), "\xc3\x28 not text\n");
        awaitTask(loadLatestLog(&broken));
        QCOMPARE(broken.text(), QString());
        QVERIFY(log.contains(u"velloria-2024-05-03.log"_s));
    }

    // The feedback page reveals its toolbar button, which pushes the log page.
    void feedbackPageLeadsToTheLog()
    {
        QQmlEngine engine;
        QmlWarningGuard guard(engine);
        QQmlComponent component(&engine, QUrl(u"qrc:/Velloria/FeedbackPage.qml"_s));
        // Declared after the engine, so the page is destroyed before the engine it was created in.
        std::unique_ptr<QObject> page(component.create());
        QVERIFY2(page, qPrintable(component.errorString()));
        QObject *button = quickItemNamed(page.get(), u"latestLogButton"_s);
        QObject *send = quickItemNamed(page.get(), u"sendMailButton"_s);
        QVERIFY(button && send);
        for (int press = 0; press < 3; ++press) {
            QVERIFY(!button->property("visible").toBool());
            // Emits the button's signal directly; the page has no window here that could deliver a
            // tap.
            QMetaObject::invokeMethod(send, "clicked");
        }
        QVERIFY(button->property("visible").toBool());
        // The router is shared by the process, so the depth is compared with its value before the
        // click and not with a fixed number.
        const int depth = Router::instance().depth();
        QMetaObject::invokeMethod(button, "clicked");
        QCOMPARE(Router::instance().depth(), depth + 1);
        QCOMPARE(Router::instance().stack().constLast().pageType, u"LatestLogPage"_s);

        // Built from the address the router stored, which proves that the pushed entry leads to a
        // page that loads.
        QQmlComponent log(&engine, QUrl(Router::instance().stack().constLast().pageUrl));
        std::unique_ptr<QObject> logPage(log.create());
        QVERIFY2(logPage, qPrintable(log.errorString()));
        // Takes the log page off again, so the shared stack is left as it was found.
        Router::instance().pop();
        for (const QString &name : {u"HelpPage"_s, u"ShortcutsPage"_s}) {
            QQmlComponent other(&engine, QUrl(u"qrc:/Velloria/"_s + name + u".qml"_s));
            std::unique_ptr<QObject> shown(other.create());
            QVERIFY2(shown, qPrintable(other.errorString()));
        }
        // Covers every page created above, since they all share the guarded engine.
        QVERIFY2(guard.warnings().isEmpty(), qPrintable(guard.warnings().join(u'\n')));
    }

private:
    ManualShellTimers m_timers;
    QList<QUrl> m_opened;
    bool m_opens = true;
};

VELLORIA_TEST_GUI_MAIN(TestHelpPages)
#include "tst_helppages.moc"
