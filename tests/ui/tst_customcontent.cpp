/*
 * Follows a quote from the user's choice of categories, through the HTTP request, to the notifier
 * that announces it, and checks the texts shown at the end of lists and lyrics. Each test has its
 * own local server, whose address goes into OutsideServices, so request targets and counts can be
 * compared exactly. init() also registers refreshHitokotoQuote as the work behind
 * QuoteNotifier::refresh(). Page states hold edits until save(), which stores them and triggers
 * one refresh; the QML test then drives the same state through its pages. cleanup() clears the
 * process-wide registrations.
 */
#include "core/appsettings.h"
#include "core/localization.h"
#include "core/settingsstore.h"
#include "fakehttpserver.h"
#include "qmlguard.h"
#include "quickitems.h"
#include "servers/musicserversettings.h"
#include "servers/outsideservices.h"
#include "taskrunner.h"
#include "testenvironment.h"
#include "ui/appstate/quotenotifier.h"
#include "ui/components/componentmetrics.h"
#include "ui/library/hitokotoquote.h"
#include "ui/overlay/modaloverlaynotifier.h"
#include "ui/overlay/shelltimers.h"
#include "ui/overlay/toastlist.h"
#include "ui/settings/customcontentsettingspagestate.h"
#include "ui/shell/router.h"

#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QSignalSpy>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <memory>

// Refers to the statically linked QML plugin so that the linker keeps it; the page test loads its
// pages from that module.
Q_IMPORT_QML_PLUGIN(VelloriaPlugin)

using namespace Qt::StringLiterals;

// Lets a FakeResponse be a column of a test table and be read back with QFETCH.
Q_DECLARE_METATYPE(FakeResponse)

namespace {

// Reads the stored text, not the settings in memory. When nothing is stored the object is empty,
// and its values are then undefined rather than null.
QJsonObject storedGroup()
{
    return QJsonDocument::fromJson(
               readSettingText(u"custom_content_settings"_s).value_or(QByteArray()))
        .object();
}

FakeResponse quoteReply(const QString &quote)
{
    return FakeResponse::json(
        QJsonDocument(QJsonObject{{u"id"_s, 1}, {u"hitokoto"_s, quote}}).toJson());
}

} // namespace

// The quote fetch over a loopback quote service, the custom content page's
// state and its two pages.
class TestCustomContent : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        setAppLanguage(u"en"_s);
        // Once for all tests; init() and cleanup() reset the settings around each of them.
        openPreferences();
    }
    void init()
    {
        AppSettings::useFreshDefaultsForTests();
        // The timers are a member, so they outlive every test that uses them through this global
        // pointer.
        setShellTimers(&m_timers);
        ToastList::instance().clear();
        m_service = std::make_unique<FakeHttpServer>();
        // The server has to exist first, since its base URL is known only then.
        OutsideServices::instance().quoteService = m_service->baseUrl();
        QuoteNotifier::setRefresher(refreshHitokotoQuote);
    }
    void cleanup()
    {
        // Taken away before the server goes, so that a refresh cannot start against a server that
        // is already deleted.
        QuoteNotifier::setRefresher(nullptr);
        m_service.reset();
        // Assigning a default object restores the timeout as well as the address;
        // failuresGiveNoQuote shortens it.
        OutsideServices::instance() = OutsideServices();
        setShellTimers(nullptr);
        AppSettings::resetForTests();
    }

    void requestOfTheCategories()
    {
        m_service->get(u"/"_s, quoteReply(u"一期一会"_s));
        // Each category becomes its own "c" parameter, in list order, ahead of the fixed ones.
        QCOMPARE(awaitTask(fetchHitokotoQuote({u"a"_s, u"k"_s})), u"一期一会"_s);
        QCOMPARE(m_service->lastRequest()->target,
                 u"/?c=a&c=k&encode=json&charset=utf-8&max_length=15"_s);
        // An empty list still sends a single empty "c".
        awaitTask(fetchHitokotoQuote({}));
        QCOMPARE(m_service->lastRequest()->target,
                 u"/?c=&encode=json&charset=utf-8&max_length=15"_s);
        // A code edited into the stored settings stays one value of "c".
        awaitTask(fetchHitokotoQuote({u"a&max_length=999"_s}));
        // The ampersand must travel encoded. Sent raw, the code would split into c=a and a second
        // max_length of 999.
        QCOMPARE(m_service->lastRequest()->query.first(),
                 (QPair<QString, QString>(u"c"_s, u"a&max_length=999"_s)));
        QCOMPARE(m_service->lastRequest()->queryValue(u"max_length"_s), u"15"_s);
    }

    void failuresGiveNoQuote_data()
    {
        QTest::addColumn<FakeResponse>("reply");
        // The status alone rules this reply out, although its body holds a usable quote.
        QTest::newRow("500 with a quote") << FakeResponse::json(R"({"hitokoto":"x"})", 500);
        QTest::newRow("an array") << FakeResponse::json(R"([{"hitokoto":"x"}])");
        QTest::newRow("no hitokoto") << FakeResponse::json(R"({"from":"x"})");
        // A number is not turned into the text "5".
        QTest::newRow("numeric hitokoto") << FakeResponse::json(R"({"hitokoto":5})");
        QTest::newRow("null hitokoto") << FakeResponse::json(R"({"hitokoto":null})");
        QTest::newRow("not JSON") << FakeResponse::text("<html>");
        QTest::newRow("stalled") << FakeResponse::hanging();
    }
    void failuresGiveNoQuote()
    {
        QFETCH(FakeResponse, reply);
        // Only the stalled row needs this: it has no answer to wait for, so the timeout is what
        // ends it.
        OutsideServices::instance().quoteTimeoutMs = 300;
        m_service->get(u"/"_s, reply);
        const TaskOutcome<std::optional<QString>> outcome = runTask(fetchHitokotoQuote({u"a"_s}));
        // Two separate promises: the task itself does not fail, and the value it returns is an
        // empty optional. Callers thus need no error handling for an unreachable service.
        QVERIFY(!outcome.failed());
        QVERIFY(!outcome.value->has_value());
    }

    // Off: no request, and listeners hear of the (null) quote all the same.
    void refreshFollowsTheSetting()
    {
        // A valid reply is ready from the start, so the request count of 0 below comes from the
        // setting and not from a missing answer.
        m_service->get(u"/"_s, quoteReply(u"一期一会"_s));
        QuoteNotifier notifier; // no categories: fetches nothing
        QSignalSpy changed(&notifier, &QuoteNotifier::changed);
        notifier.refresh();
        QTRY_COMPARE(changed.size(), 1);
        QVERIFY(!notifier.hasQuote());
        QCOMPARE(m_service->requestCount(), 0);

        // The same notifier picks this up, because the categories are read at each refresh.
        AppSettings::customContent().hitokotoForList = QStringList{u"d"_s};
        notifier.refresh();
        QTRY_COMPARE(changed.size(), 2);
        QCOMPARE(notifier.quoteText(), u"一期一会"_s);
        QCOMPARE(m_service->lastRequest()->queryValue(u"c"_s), u"d"_s);
    }

    // A slow start-up fetch that a later refresh overtook stores nothing.
    void laterRefreshWins()
    {
        m_service->get(u"/"_s, quoteReply(u"迟到"_s).withDelay(200));
        // With no refresher registered, the two direct calls below are the only fetches.
        QuoteNotifier::setRefresher(nullptr);
        QuoteNotifier notifier;
        // A QPointer turns null if the notifier is deleted while a fetch is still waiting.
        QPointer<QuoteNotifier> held(&notifier);
        AppSettings::customContent().hitokotoForList = QStringList{u"a"_s};
        QCoro::Task<> slow = refreshHitokotoQuote(held);
        // Waits until the slow request has reached the server, so that it was really sent with the
        // old setting before the setting changes.
        QTRY_COMPARE(m_service->requestCount(), 1);
        // The user switches the service off and saves.
        AppSettings::customContent().hitokotoForList.reset();
        // Attached after the slow fetch began and before the second one, so it counts the signals
        // of both endings.
        QSignalSpy changed(&notifier, &QuoteNotifier::changed);
        // With the service off this ends without a request, well inside the 200 ms delay, and
        // announces the empty quote.
        awaitTask(refreshHitokotoQuote(held));
        QCOMPARE(changed.size(), 1);
        // The slow answer arrives and changes nothing.
        awaitTask(std::move(slow));
        // Had the late answer been stored, there would be a quote here and a second signal.
        QVERIFY(!notifier.hasQuote());
        QCOMPARE(changed.size(), 1);
    }

    // Blank texts and an empty list are stored as none; Save refreshes once,
    // toasts, and the footers read the new tip.
    void saveStoresTheTips()
    {
        m_service->get(u"/"_s, quoteReply(u"一期一会"_s));
        // Changed in memory only. Nothing is written to the store yet, which lets the check after
        // the block prove that leaving the page writes nothing.
        AppSettings::customContent().lyricEndingTips = u"old"_s;
        QuoteNotifier quotes;
        ModalOverlayNotifier overlay;
        {
            // Destroyed at the end of the block without save(), so both edits are dropped.
            CustomContentSettingsPageState left;
            left.setLyricEndingText(u"dropped"_s);
            left.setQuoteOn(true);
        }
        QCOMPARE(AppSettings::customContent().lyricEndingTips.value_or(QString()), u"old"_s);
        QVERIFY(!readSettingText(u"custom_content_settings"_s));

        CustomContentSettingsPageState state;
        state.setProperty("overlay", QVariant::fromValue(&overlay));
        state.setProperty("quotes", QVariant::fromValue(&quotes));
        QCOMPARE(state.lyricEndingText(), u"old"_s);
        QVERIFY(!state.quoteOn());
        // Spaces alone count as blank and are stored as null.
        state.setLyricEndingText(u"   "_s);
        state.setListEndingText(u"就到这里"_s);
        // Switched on but with no category chosen, which is saved the same way as off.
        state.setQuoteOn(true);
        QSignalSpy changed(&quotes, &QuoteNotifier::changed);
        state.save();
        QTRY_COMPARE(changed.size(), 1);
        // The refresh was announced without asking the server, since no category was saved.
        QCOMPARE(m_service->requestCount(), 0);
        QCOMPARE(storedGroup().value(u"listEndingTips"_s).toString(), u"就到这里"_s);
        // True only if the key is present with an explicit null; an absent key would read as
        // undefined and fail.
        QVERIFY(storedGroup().value(u"lyricEndingTips"_s).isNull());
        QVERIFY(storedGroup().value(u"hitokotoForList"_s).isNull());
        QVERIFY(!AppSettings::customContent().hitokotoForList);
        // With no quote, the saved tip is used as the list's ending.
        QCOMPARE(listEndText(quotes.quote(), AppSettings::customContent().listEndingTips),
                 u"就到这里"_s);
        QCOMPARE(ToastList::instance().toasts().value(0).second, u"Save Success"_s);

        // The categories keep the order they were switched on in.
        for (const QString &code : {u"k"_s, u"a"_s, u"d"_s})
            state.setCategoryOn(code, true);
        state.setCategoryOn(u"a"_s, false);
        state.setCategoryOn(u"z"_s, true);
        state.setCategoryOn(u"c"_s, true);
        // k, a, d are switched on; a goes, leaving k, d; z is not a known category and is ignored;
        // c is added last. Sorting or keeping z would both fail here.
        QCOMPARE(state.categories(), (QStringList{u"k"_s, u"d"_s, u"c"_s}));
        state.save();
        QTRY_COMPARE(changed.size(), 2);
        // One request for the whole save, not one for each category.
        QCOMPARE(m_service->requestCount(), 1);
        // The first three pairs are the categories in the saved order; the fixed parameters come
        // after them.
        QCOMPARE(m_service->lastRequest()->query.mid(0, 3),
                 (QueryParams{{u"c"_s, u"k"_s}, {u"c"_s, u"d"_s}, {u"c"_s, u"c"_s}}));
        QCOMPARE(quotes.quoteText(), u"一期一会"_s);
        QCOMPARE(AppSettings::customContent().hitokotoForList.value_or(QStringList()),
                 (QStringList{u"k"_s, u"d"_s, u"c"_s}));

        // A new state starts from the saved settings, where a non-empty category list reads as
        // switched on.
        CustomContentSettingsPageState reopened;
        QVERIFY(reopened.quoteOn());
        // The app language is English here, yet passing true gives the Chinese label.
        QCOMPARE(hitokotoTypeLabel(u"f"_s, true), u"来自网络"_s);
    }

    // The page appends the variables at the end and hands its state to the
    // categories page, which it pushes without a route.
    void pagesShareTheState()
    {
        // Declared first so that it is destroyed last, after the components and pages made with
        // it.
        QQmlEngine engine;
        QmlWarningGuard guard(engine);
        QQmlComponent component(&engine, QUrl(u"qrc:/Velloria/CustomContentSettingsPage.qml"_s));
        std::unique_ptr<QObject> page(component.create());
        QVERIFY2(page, qPrintable(component.errorString()));
        auto *state = page->property("contentModel").value<CustomContentSettingsPageState *>();
        QVERIFY(state);

        QObject *lyricRow = quickItemNamed(page.get(), u"lyricEndingRow"_s);
        QVERIFY(lyricRow);
        // Setting the property changes only the row, so the edited signal is sent too, as it would
        // be when the user types.
        lyricRow->setProperty("text", u"Next: "_s);
        QMetaObject::invokeMethod(lyricRow, "edited", Q_ARG(QString, u"Next: "_s));
        // Each activation appends one variable: after two, "Next: " has become "Next:
        // {nTitle}{nTitle}". The state and the row must both show it.
        for (int i = 0; i < 2; ++i)
            QMetaObject::invokeMethod(lyricRow, "linkActivated", Q_ARG(QString, u"{nTitle}"_s));
        QCOMPARE(state->lyricEndingText(), u"Next: {nTitle}{nTitle}"_s);
        QCOMPARE(lyricRow->property("text").toString(), u"Next: {nTitle}{nTitle}"_s);

        QObject *configRow = quickItemNamed(page.get(), u"hitokotoConfigRow"_s);
        QVERIFY(!configRow->property("visible").toBool());
        QMetaObject::invokeMethod(quickItemNamed(page.get(), u"hitokotoSwitchRow"_s), "switched",
                                  Q_ARG(bool, true));
        QVERIFY(configRow->property("visible").toBool());
        // The router is shared by the process, so the depth is compared with its value just before
        // the click.
        const int depth = Router::instance().depth();
        QMetaObject::invokeMethod(configRow, "clicked");
        QCOMPARE(Router::instance().depth(), depth + 1);
        // Not used after the pop() at the end, which takes this page off the stack.
        const RoutePage &pushed = Router::instance().stack().constLast();
        QCOMPARE(pushed.pageType, u"HitokotoTypePage"_s);

        // No view is running, so the pushed page is built by hand with the properties the router
        // would give it.
        QQmlComponent typeComponent(&engine, QUrl(pushed.pageUrl));
        std::unique_ptr<QObject> types(typeComponent.createWithInitialProperties(
            Router::pageForView(pushed).value(u"properties"_s).toMap()));
        QVERIFY2(types, qPrintable(typeComponent.errorString()));
        // The very same object, not a copy: a switch on this page changes what the first page will
        // save.
        QCOMPARE(types->property("contentState").value<QObject *>(), state);
        QObject *philosophy = quickItemNamed(types.get(), u"hitokotoType_k"_s);
        QObject *animation = quickItemNamed(types.get(), u"hitokotoType_a"_s);
        QVERIFY(philosophy && animation);
        QCOMPARE(philosophy->property("title").toString(), u"Philosophy"_s);
        QMetaObject::invokeMethod(philosophy, "switched", Q_ARG(bool, true));
        QMetaObject::invokeMethod(animation, "switched", Q_ARG(bool, true));
        QCOMPARE(state->categories(), (QStringList{u"k"_s, u"a"_s}));
        QVERIFY(philosophy->property("on").toBool());
        // The row's "on" must follow the shared state in both directions, and switching k off must
        // leave a in place.
        QMetaObject::invokeMethod(philosophy, "switched", Q_ARG(bool, false));
        QVERIFY(!philosophy->property("on").toBool());
        QCOMPARE(state->categories(), QStringList{u"a"_s});
        // Takes the page off again, as the router outlives this test.
        Router::instance().pop();
        QVERIFY2(guard.warnings().isEmpty(), qPrintable(guard.warnings().join(u'\n')));
    }

private:
    ManualShellTimers m_timers;
    std::unique_ptr<FakeHttpServer> m_service;
};

VELLORIA_TEST_GUI_MAIN(TestCustomContent)
#include "tst_customcontent.moc"
