/*
 * Drives the models behind the login pages directly and compares the texts, indexes and marks they
 * report. The table tests build a fresh form or page for each row, while the others walk one
 * object through a sequence in which later checks rely on the state left by earlier steps. The
 * page and the library rows are steered through a ServerLoginController: a test sets a login state
 * or a pending server there and reads the outcome from the model. Settings and language are
 * process-wide, so each run starts by putting both in a known state.
 */
#include "core/appruntime.h"
#include "core/appsettings.h"
#include "core/events.h"
#include "core/localization.h"
#include "servers/musicserversettings.h"
#include "servers/serverconfig.h"
#include "servers/serverlogincontroller.h"
#include "testenvironment.h"
#include "ui/appstate/appnotifiers.h"
#include "ui/appstate/onboardingnotifier.h"
#include "ui/login/loginformmodel.h"
#include "ui/login/medialibrarylistmodel.h"
#include "ui/login/serverloginpagemodel.h"

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QSignalSpy>
#include <QtQml/qqmlextensionplugin.h>

// The QML module is linked in statically, so its plugin has to be referenced here for "import
// Velloria" to resolve in the component that a test below compiles from text.
Q_IMPORT_QML_PLUGIN(VelloriaPlugin)

using namespace Qt::StringLiterals;

// Qt Test stores column values through the meta-type system, and addColumn refuses a type that has
// not been declared to it.
Q_DECLARE_METATYPE(MusicServerType)
Q_DECLARE_METATYPE(LoginState)

namespace {

// Sets just the two values the tests read back: the name, by which a server is chosen, and the
// product, which ProductRole returns.
PlexResource plexServer(const QString &name)
{
    PlexResource resource;
    resource.name = name;
    resource.product = u"Plex Media Server"_s;
    return resource;
}

} // namespace

// The login pages' models: the form's rules, the progress view's texts, the
// code page and the media library list, and entering the home page.
class TestLoginPages : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this before each test function and again before each data row, so a server
    // stored by one test cannot prefill the form of the next. The language is fixed because the
    // expected texts are English literals.
    void init()
    {
        setAppLanguage(u"en"_s);
        AppSettings::useFreshDefaultsForTests();
    }

    void cleanup() { AppSettings::resetForTests(); }

    // An empty "rejected" means that the whole form passes. Otherwise it holds one letter for each
    // field that must carry an error, in no particular order.
    void formValidation_data()
    {
        QTest::addColumn<MusicServerType>("kind");
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("quickConnect");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        // The rejected fields: h(ost), q(uickConnect), u(ser), p(assword).
        QTest::addColumn<QString>("rejected");
        QTest::newRow("all given") << MusicServerType::navidrome << u"box"_s << QString() << u"me"_s
                                   << u"pw"_s << QString();
        // Three blanks count as a host here, whereas a blank Audio Station address is rejected two
        // rows further down. The two rows together pin that difference.
        QTest::newRow("host of blanks passes") << MusicServerType::jellyfin << u"   "_s << QString()
                                               << u"me"_s << u"pw"_s << QString();
        // The address for Audio Station is empty too, yet "q" is not expected, because a Subsonic
        // login is judged by its host.
        QTest::newRow("everything empty") << MusicServerType::subsonic << QString() << QString()
                                          << QString() << QString() << u"hup"_s;
        QTest::newRow("audio station address of blanks")
            << MusicServerType::audioStation << QString() << u" \t"_s << u"me"_s << u"pw"_s
            << u"q"_s;
        // The mirror case: the host is empty and raises no error, because Audio Station is reached
        // through the other address field.
        QTest::newRow("audio station ignores the host")
            << MusicServerType::audioStation << QString() << u"myNas"_s << u"me"_s << u"pw"_s
            << QString();
        // Host and address are both empty and neither is rejected, which leaves the missing user
        // name as the single error.
        QTest::newRow("plex asks for the account only")
            << MusicServerType::plex << QString() << QString() << QString() << u"pw"_s << u"u"_s;
        QTest::newRow("a blank password is a password")
            << MusicServerType::emby << u"box"_s << QString() << u"me"_s << u" "_s << QString();
    }

    void formValidation()
    {
        QFETCH(MusicServerType, kind);
        QFETCH(QString, host);
        QFETCH(QString, quickConnect);
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(QString, rejected);
        LoginFormModel form;
        // The kind decides which of the two address fields counts, so it has to be set before
        // validate() runs.
        form.setServerType(int(kind));
        form.setHostAddress(host);
        form.setQuickConnect(quickConnect);
        form.setUsername(user);
        form.setPassword(password);
        // Every field is checked in both directions, so an error on a field that the row does not
        // list fails the test as well. For "hup", validate() returns false, three errors are
        // filled and the QuickConnect error stays empty.
        QCOMPARE(form.validate(), rejected.isEmpty());
        QCOMPARE(form.hostAddressError().isEmpty(), !rejected.contains(u'h'));
        QCOMPARE(form.quickConnectError().isEmpty(), !rejected.contains(u'q'));
        QCOMPARE(form.usernameError().isEmpty(), !rejected.contains(u'u'));
        QCOMPARE(form.passwordError().isEmpty(), !rejected.contains(u'p'));
        if (rejected.contains(u'h'))
            QCOMPARE(form.hostAddressError(), u"Host address cannot be empty"_s);
        if (rejected.contains(u'q'))
            QCOMPARE(form.quickConnectError(), u"Address or QuickConnect ID cannot be empty"_s);
        // Typing takes a rejection away; only the next validation brings it back.
        form.setUsername(u"x"_s);
        // In the rows that reject "u" an error was present a moment ago, so it must vanish through
        // the setter alone, without another validate().
        QVERIFY(form.usernameError().isEmpty());
    }

    void formIsPrefilledFromTheCurrentServer()
    {
        // Fresh defaults hold no server, so there is nothing to prefill yet. This has to be
        // checked before the server is added below.
        QCOMPARE(LoginFormModel().hostAddress(), QString());
        ServerCredential account(u"nas"_s, u"pw"_s);
        account.qcId = u"myNas"_s;
        AppSettings::musicServer().addServerConfig(
            ServerConfig::create(QList{account}, QStringList{u"http://a/"_s, u"http://b/"_s},
                                 MusicServerType::audioStation),
            true);
        // Nothing is set on this form, so all four values must come from the stored server. Of its
        // two addresses, the first one is shown.
        LoginFormModel form;
        QCOMPARE(form.hostAddress(), u"http://a/"_s);
        QCOMPARE(form.quickConnect(), u"myNas"_s);
        QCOMPARE(form.username(), u"nas"_s);
        QCOMPARE(form.password(), u"pw"_s);
    }

    void pageTurnsWithTheChosenKind()
    {
        ServerLoginPageModel page;
        QSignalSpy turned(&page, &ServerLoginPageModel::serverTypeChanged);
        QCOMPARE(page.pageIndex(), 0);
        page.selectServerType(int(MusicServerType::plex));
        QCOMPARE(page.pageIndex(), 1);
        QCOMPARE(page.controller()->selectedType(), MusicServerType::plex);
        // A value of -1 means that no kind is chosen: the page goes back to index 0 and the
        // controller holds no type at all.
        page.selectServerType(-1);
        QCOMPARE(page.pageIndex(), 0);
        QCOMPARE(page.controller()->selectedType(), std::nullopt);
        // Two selections that both changed the kind give exactly two signals.
        QCOMPARE(turned.size(), 2);
    }

    // "message" is the input handed over with the state; the four columns after it are what the
    // page must show for it.
    void progressViewTexts_data()
    {
        QTest::addColumn<LoginState>("state");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("mark");
        QTest::newRow("idle") << LoginState::idle << QString() << QString() << QString()
                              << QString() << QString();
        QTest::newRow("loading") << LoginState::loading << QString() << u"Logging in..."_s
                                 << QString() << QString() << QString();
        QTest::newRow("success") << LoginState::success << QString() << u"Login Success"_s
                                 << u"Please enjoy the ocean of music~"_s << u"Enter Home Page"_s
                                 << u"success"_s;
        // Without a message the page falls back to a general hint. The next row shows that a given
        // message takes the place of that hint while title, button and mark stay the same.
        QTest::newRow("fail without a text")
            << LoginState::fail << QString() << u"Login Failed"_s
            << u"Please check your network or credentials"_s << u"Relogin"_s << u"fail"_s;
        QTest::newRow("fail with a text")
            << LoginState::fail << u"Unsupported authentication method"_s << u"Login Failed"_s
            << u"Unsupported authentication method"_s << u"Relogin"_s << u"fail"_s;
        QTest::newRow("otp") << LoginState::otp << QString() << u"Enter Verification Code"_s
                             << QString() << QString() << QString();
    }

    void progressViewTexts()
    {
        QFETCH(LoginState, state);
        QFETCH(QString, message);
        QFETCH(QString, title);
        QFETCH(QString, text);
        QFETCH(QString, button);
        QFETCH(QString, mark);
        ServerLoginPageModel page;
        // The table uses an empty string for "no message", so it is turned into nullopt here to
        // take the same path as a call without a text.
        page.controller()->setLoginState(
            state, message.isEmpty() ? std::nullopt : std::optional<QString>(message));
        QCOMPARE(page.progressTitle(), title);
        QCOMPARE(page.progressText(), text);
        QCOMPARE(page.progressButton(), button);
        QCOMPARE(page.statusMark(), mark);
        // A state set without a text drops the one before.
        page.controller()->setLoginState(state);
        QCOMPARE(page.controller()->statusMessage(), std::nullopt);
    }

    void codeNeedsSixDigits()
    {
        ServerLoginPageModel page;
        page.controller()->setLoginState(LoginState::otp);
        page.setOtpCode(u"12345"_s);
        QVERIFY(!page.canSubmitOtp());
        // Enter and "Continue" do nothing with five digits.
        page.submitOtpCode();
        QVERIFY(!page.otpBusy());
        QCOMPARE(page.controller()->loginState(), LoginState::otp);
        // The input has eight characters; dropping the blank and the letter leaves exactly the six
        // digits that make the code submittable.
        page.setOtpCode(u"12 3a456"_s);
        QCOMPARE(page.otpCode(), u"123456"_s);
        QVERIFY(page.canSubmitOtp());
        page.setOtpCode(u"1234567"_s);
        QVERIFY(page.canSubmitOtp());
        // Each new request for a code starts with an empty field.
        page.controller()->setLoginState(LoginState::otp);
        // The state was already otp before it was set again, so the clearing must not depend on
        // the state's value changing.
        QCOMPARE(page.otpCode(), QString());
    }

    void enterHomePageAnnouncesTheLoginOnce()
    {
        QQmlEngine engine;
        // The page is created by a QML engine because the onboarding notifier is looked up per
        // engine: the page and the test must see the same instance. The engine is declared first
        // and so outlives the page.
        QQmlComponent component(&engine);
        component.setData("import Velloria\nServerLoginPageModel {}", QUrl());
        std::unique_ptr<QObject> made(component.create());
        auto *page = qobject_cast<ServerLoginPageModel *>(made.get());
        // Stops here with the QML error text when the component did not compile; the lines below
        // dereference the page.
        QVERIFY2(page, qPrintable(component.errorString()));
        auto *onboarding = appNotifier<OnboardingNotifier>(&engine);
        QVERIFY(onboarding->showOnboarding());

        int events = 0;
        QObject context;
        // A login adds 1 and any other login change adds 100, so a final count of 1 proves one
        // login and no logout. Two logins would give 2, a login and a logout 101.
        AppRuntime::eventBus().listen<LoginChangedEvent>(
            &context, [&events](const LoginChangedEvent &e) { events += e.loggedIn ? 1 : 100; });

        // "Relogin" only goes back to the form.
        page->controller()->setLoginState(LoginState::fail);
        page->progressAction();
        QCOMPARE(page->controller()->loginState(), LoginState::idle);
        QVERIFY(onboarding->showOnboarding());

        page->controller()->setLoginState(LoginState::success);
        page->progressAction();
        // A second tap in the same state must not announce the login again.
        page->progressAction();
        // The bus delivers later, through the event loop, so the count is polled instead of
        // compared at once.
        QTRY_COMPARE(events, 1);
        QVERIFY(!onboarding->showOnboarding());
        // Reaching 1 does not show that no second event is still queued. The marker is posted
        // after both taps, so once it arrives everything posted earlier has arrived too, and the
        // count can be compared for good.
        struct Marker : AppEvent {};
        bool drained = false;
        AppRuntime::eventBus().listen<Marker>(&context,
                                              [&drained](const Marker &) { drained = true; });
        AppRuntime::eventBus().post(Marker{});
        QTRY_VERIFY(drained);
        QCOMPARE(events, 1);
    }

    void mediaLibraryRowsCarryTheMarkOfTheChosenServer()
    {
        // Declared before the rows, which keep working on it, so that it is destroyed after them.
        ServerLoginController controller;
        MediaLibraryListModel rows(&controller);
        QCOMPARE(rows.rowCount(), 0);
        // The last argument names the chosen server, "Den", and it must match one of the names in
        // the list before it.
        controller.setPendingServer(ServerConfig::create(
            QList{ServerCredential(u"me"_s)}, QStringList{}, MusicServerType::plex, std::nullopt,
            std::nullopt, QList{plexServer(u"Den"_s), plexServer(u"Attic"_s)},
            std::optional<QString>(u"Den"_s)));
        controller.setLoginState(LoginState::selectPlexServer);
        QCOMPARE(rows.rowCount(), 2);
        QCOMPARE(rows.data(rows.index(1), MediaLibraryListModel::ProductRole).toString(),
                 u"Plex Media Server"_s);
        QCOMPARE(rows.markOf(0), u"selected"_s);
        QCOMPARE(rows.markOf(1), QString());

        // The spies start after the rows were loaded, so they see the mark changes and not the
        // initial fill.
        QSignalSpy changed(&rows, &QAbstractItemModel::dataChanged);
        QSignalSpy reset(&rows, &QAbstractItemModel::modelReset);
        controller.setConnectingPlexServer(true);
        QCOMPARE(rows.markOf(0), u"busy"_s);
        // A tap while a server is tried changes nothing.
        controller.selectPlexResource(u"Attic"_s);
        QCOMPARE(rows.markOf(1), QString());
        // The failure is recorded while the attempt still runs, and then the attempt ends. With
        // both done, the mark must read "failed" and not fall back to "selected".
        controller.setPlexServerFailed(true);
        controller.setConnectingPlexServer(false);
        QCOMPARE(rows.markOf(0), u"failed"_s);
        // Another tap clears the failure and moves the mark, row by row.
        controller.selectPlexResource(u"Attic"_s);
        QCOMPARE(rows.markOf(0), QString());
        QCOMPARE(rows.markOf(1), u"selected"_s);
        // The marks must change in place: a reset would make a view rebuild its rows.
        QCOMPARE(reset.size(), 0);
        // Four visible changes were made: row 0 went from selected to busy, to failed and to
        // empty, and row 1 from empty to selected.
        QVERIFY(changed.size() >= 4);
    }
};

VELLORIA_TEST_GUI_MAIN(TestLoginPages)
#include "tst_loginpages.moc"
