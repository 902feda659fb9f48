/*
 * Tests start-up at two levels. Most tests call the Startup functions inside this process and read
 * the outcome from the captured log, the settings, the window and the event bus; the last two run
 * the real velloria program in a temporary home and look at what it leaves on disk. The settings,
 * the database, the window manager and the connector factories are shared by the whole process, so
 * a test that changes them sets up its own state first and puts back what would disturb a later
 * one. Where a window is needed, initApp has to finish before createRootView.
 */
#include "core/appruntime.h"
#include "core/appsettings.h"
#include "core/events.h"
#include "core/logging.h"
#include "core/settingsstore.h"
#include "data/databaseerror.h"
#include "data/librarydatabase.h"
#include "logcapture.h"
#include "qmlguard.h"
#include "servers/httpclient.h"
#include "servers/musicserverapi.h"
#include "servers/musicserverclient.h"
#include "servers/musicserversettings.h"
#include "servers/requestlog.h"
#include "servers/serverruntime.h"
#include "startup.h"
#include "taskrunner.h"
#include "testenvironment.h"
#include "ui/shell/windowmanager.h"
#include "ui/theme/themenotifier.h"

#include <QDir>
#include <QDirIterator>
#include <QGuiApplication>
#include <QProcess>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QSettings>
#include <QtQml/qqmlextensionplugin.h>

#include <QCoroTask>

#include <sys/stat.h>

// A statically linked QML module has to be imported by name, or the linker may drop it and the
// engine would not find its types.
Q_IMPORT_QML_PLUGIN(VelloriaPlugin)

using namespace Qt::StringLiterals;

namespace {

// Every daily log file's text, joined.
QString logText(const QString &folder)
{
    // A folder that does not exist yet gives an empty text, so a count taken before the very first
    // start is 0.
    QString text;
    for (const QFileInfo &file : QDir(folder).entryInfoList({u"velloria-*.log"_s}, QDir::Files)) {
        QFile log(file.absoluteFilePath());
        if (log.open(QIODevice::ReadOnly))
            text += QString::fromUtf8(log.readAll());
    }
    return text;
}

// The folders and files under these that anyone but their owner may reach.
QStringList readableByOthers(const QStringList &folders)
{
    // Each entry is the path followed by its mode in octal, so a failed comparison with an empty
    // list shows what is open and how far.
    QStringList open;
    for (const QString &folder : folders) {
        // The iterator gives only what lies inside the folder, so the folder itself is put in by
        // hand.
        QStringList paths = {folder};
        QDirIterator it(folder,
                        QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            paths << it.next();
        for (const QString &path : paths) {
            struct stat status {};
            // lstat looks at a link and not at its target. Links are skipped because Linux reports
            // mode 0777 for them whatever they point to. A path that has vanished since the
            // listing is skipped too.
            if (::lstat(QFile::encodeName(path).constData(), &status) != 0 ||
                S_ISLNK(status.st_mode))
                continue;
            // The mask is 077: 0700 and 0600 pass, while 0755 leaves 055 and 0644 leaves 044, so
            // both are listed.
            if (status.st_mode & (S_IRWXG | S_IRWXO))
                open << path + u' ' + QString::number(status.st_mode & 0777, 8);
        }
    }
    return open;
}

} // namespace

class TestStartup : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this after each test function and each data row, even a failed one, so the log
    // state of one does not reach the next.
    void cleanup() { AppLog::resetForTests(); }

    void lifecycleMessages_data()
    {
        QTest::addColumn<Qt::ApplicationState>("state");
        QTest::addColumn<QString>("logged");
        QTest::addColumn<bool>("background");
        QTest::newRow("paused") << Qt::ApplicationHidden << u"AppLifecycleState.paused"_s << true;
        QTest::newRow("inactive") << Qt::ApplicationInactive << u"AppLifecycleState.inactive"_s
                                  << true;
        QTest::newRow("resumed") << Qt::ApplicationActive << u"AppLifecycleState.resumed"_s
                                 << false;
        // The states no window reports.
        QTest::newRow("hidden") << Qt::ApplicationSuspended << u"AppLifecycleState.suspended"_s
                                << false;
        QTest::newRow("detached") << Qt::ApplicationSuspended << u"AppLifecycleState.suspended"_s
                                  << false;
    }

    // Runs one state through onLifecycleMessage and checks its four effects: the returned state,
    // the background flag, the event on the bus and the log line.
    void lifecycleMessages()
    {
        QFETCH(Qt::ApplicationState, state);
        QFETCH(QString, logged);
        QFETCH(bool, background);
        LogCapture log;
        QObject context;
        QList<Qt::ApplicationState> posted;
        AppRuntime::eventBus().listen<AppLifecycleEvent>(
            &context, [&](const AppLifecycleEvent &e) { posted << e.state; });
        // Starts from the opposite value, so the flag only matches if the handler really set it.
        AppRuntime::setAppInBackground(!background);
        QCOMPARE(Startup::onLifecycleMessage(state), state);
        QCOMPARE(AppRuntime::appInBackground(), background);
        // Waits for the event, which need not arrive before onLifecycleMessage returns. The whole
        // list is compared, so a second event would fail as well.
        QTRY_COMPARE(posted, QList<Qt::ApplicationState>{state});
        QVERIFY(log.contains(u"应用生命周期："_s + logged));
    }

    // Five calls make four changes, as the second wifi repeats the first. The repeat must add no
    // line, and the type `other` is logged with the word for no network.
    void connectivityLogsOnlyChanges()
    {
        LogCapture log;
        // Forgets the last known type, so that the first wifi counts as a change whatever ran
        // before.
        AppRuntime::setConnectivity(std::nullopt);
        Startup::onConnectivityChanged(ConnectivityType::wifi);
        Startup::onConnectivityChanged(ConnectivityType::wifi);
        Startup::onConnectivityChanged(ConnectivityType::mobile);
        Startup::onConnectivityChanged(ConnectivityType::vpn);
        Startup::onConnectivityChanged(ConnectivityType::other);
        const QString text = log.text();
        QCOMPARE(text.count(u"当前网络连接类型：WiFi"_s), 1);
        QVERIFY(text.contains(u"当前网络连接类型：移动网络"_s));
        QVERIFY(text.contains(u"当前网络连接类型：VPN"_s));
        QVERIFY(text.contains(u"当前网络连接类型：无"_s));
        // Only the mobile network starts a check of the server (none is configured here).
        QCOMPARE(text.count(u"未检测到已配置的媒体服务器"_s), 1);
    }

    // With no stored size, the window must open at 1000 x 600, which is also its minimum. The log
    // lines checked here are also proof that initApp ran to its end without a failure in the music
    // service step.
    void initAppOpensTheDefaultWindow()
    {
        LogCapture log;
        QQmlApplicationEngine engine;
        QmlWarningGuard guard(engine);
        QCoro::waitFor(Startup::initApp());
        QVERIFY(Startup::createRootView(engine));
        auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().first());
        QTRY_VERIFY(window->isVisible());
        QCOMPARE(window->size(), QSize(1000, 600));
        QCOMPARE(window->minimumSize(), QSize(1000, 600));
        const QString text = log.text();
        QVERIFY(text.contains(u"当前版本：1.0.0，构建次数：1"_s));
        QVERIFY(text.contains(u"恢复窗口信息：width:1000.0,height:600.0"_s));
        QVERIFY(text.contains(u"应用初始化完毕"_s));
        QVERIFY(!text.contains(u"初始化音乐服务接口失败"_s));
        // Compares addresses: the client must work on the registry of AppSettings itself, not on a
        // copy that would miss later changes.
        QCOMPARE(AppRuntime::musicServerClient().settings(), &AppSettings::musicServer());
        QVERIFY(AppRuntime::musicServerClient().keepAliveTimer()->isActive());
        QCOMPARE(generalHttpClient().connectTimeout(), 3000);
        QCOMPARE(generalHttpClient().interceptors().size(), size_t(1));

        // Closing hides; the process stays.
        window->close();
        QTRY_VERIFY(!window->isVisible());
        // The root object must outlive the close, since a hidden window can be shown again but a
        // destroyed one cannot.
        QVERIFY(engine.rootObjects().size() == 1);
        QVERIFY2(guard.warnings().isEmpty(), qPrintable(guard.warnings().join(u'\n')));
        // The window belongs to the local engine and goes with it at the end of the test, so the
        // shared manager is reset while the window still exists.
        WindowManager::instance().resetForTests();
    }

    // Covers both directions: a size written before start-up is used for the window, and a later
    // resize is written back under the same key.
    void storedWindowSizeIsRestoredAndResizesAreSaved()
    {
        openPreferences();
        saveSetting(u"window_frame_settings"_s, QByteArray("{\"width\":1280.0,\"height\":800.0}"));
        // The preferences are opened here only to store the size, and closed again so that initApp
        // goes through its own opening.
        closePreferencesForTests();

        LogCapture log;
        QQmlApplicationEngine engine;
        QmlWarningGuard guard(engine);
        QCoro::waitFor(Startup::initApp());
        QVERIFY(Startup::createRootView(engine));
        auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().first());
        QTRY_VERIFY(window->isVisible());
        QCOMPARE(window->size(), QSize(1280, 800));
        // The stored size changes only the current size; the minimum stays at the default.
        QCOMPARE(window->minimumSize(), QSize(1000, 600));
        QVERIFY(log.contains(u"恢复窗口信息：width:1280.0,height:800.0"_s));
        // The registry saves itself once start-up has attached it.
        QVERIFY(AppSettings::musicServer().onChanged);

        window->resize(1100, 700);
        // Follows the first resize without a return to the event loop. Only the last size may be
        // saved and logged: 1150 x 720 appears, 1100 x 700 never does.
        window->resize(1150, 720);
        QTRY_COMPARE(preferences()->value(u"window_frame_settings"_s).toString(),
                     u"{\"width\":1150.0,\"height\":720.0}"_s);
        QVERIFY(log.contains(u"保存窗口大小：Size(1150.0, 720.0)"_s));
        QVERIFY(!log.contains(u"保存窗口大小：Size(1100.0, 700.0)"_s));
        QVERIFY2(guard.warnings().isEmpty(), qPrintable(guard.warnings().join(u'\n')));
        WindowManager::instance().resetForTests();
    }

    void themeFollowsTheStoredSettings_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("mode");
        QTest::newRow("default is dark")
            << int(ThemeType::defaultTheme) << int(ThemeNotifier::ThemeMode::dark);
        QTest::newRow("dark") << int(ThemeType::darkTheme) << int(ThemeNotifier::ThemeMode::dark);
        QTest::newRow("light") << int(ThemeType::lightTheme)
                               << int(ThemeNotifier::ThemeMode::light);
        QTest::newRow("system") << int(ThemeType::systemTheme)
                                << int(ThemeNotifier::ThemeMode::system);
    }

    // Attaches the notifier twice, first without a stored colour, where the built-in 0xFF013C6B
    // must show, then with 0xFF112233, which must replace it.
    void themeFollowsTheStoredSettings()
    {
        QFETCH(int, type);
        QFETCH(int, mode);
        AppSettings::useFreshDefaultsForTests();
        AppSettings::theme().themeType = ThemeType(type);
        AppSettings::theme().primaryColor = std::nullopt;
        Startup::attachThemeNotifier();
        QCOMPARE(int(ThemeNotifier::instance().themeMode()), mode);
        QCOMPARE(ThemeNotifier::instance().primaryColor().rgba(), 0xFF013C6Bu);
        AppSettings::theme().primaryColor = 0xFF112233;
        // The colour was changed directly in the settings, so the notifier is attached again to
        // take it up.
        Startup::attachThemeNotifier();
        QCOMPARE(ThemeNotifier::instance().primaryColor().rgba(), 0xFF112233u);
    }

    // A file that is no database must stop start-up with a DatabaseError and must survive it
    // unchanged, since it may hold the only copy of a user's data.
    void initAppEndsWhenTheDatabaseDoesNotOpen()
    {
        LogCapture log;
        // Drops the database an earlier test may have left open, before its file is removed and
        // replaced.
        setLibraryDatabase(nullptr);
        const QString path = QDir(TestEnvironment::appDataDir()).filePath(u"velloria.db"_s);
        QFile::remove(path);
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        const QByteArray notes = QByteArray("not a database\n").repeated(64);
        file.write(notes);
        file.close();

        QVERIFY_THROWS_EXCEPTION(DatabaseError, awaitTask(Startup::initApp()));
        // Nothing half open may stay behind as the library database, and the line that ends a
        // complete start-up must be absent from the log.
        QVERIFY(!libraryDatabase());
        QVERIFY(!log.contains(u"应用初始化完毕"_s));
        // Opens the path afresh, so the comparison with the 960 bytes written above notices a
        // changed file as well as a new one put in its place.
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), notes);
        // The data folder is shared with the other tests, whose initApp would fail on this file
        // too.
        QFile::remove(path);
    }

    // An error while the music service is set up is logged and goes no further: the window size is
    // still restored, initApp completes and the window opens.
    void aFailingRegistryAttachLeavesTheRestOfStartUp()
    {
        openPreferences();
        // currentServerId names the one server in the list, so start-up has a server to build a
        // connector for and reaches the factory below.
        saveSetting(u"music_server"_s,
                    QByteArray(R"({"deviceId":"d","clientName":"Velloria","clientVersion":"1",)"
                               R"("device":"pc","deviceName":"desk","osVersion":"",)"
                               R"("currentServerId":"s1","servers":[{"id":"s1","serverType":0,)"
                               R"("hosts":["http://127.0.0.1:9/"],"credentials":[],)"
                               R"("username":"me"}]})"));
        closePreferencesForTests();
        setServerApiFactory(MusicServerType::subsonic,
                            [](const std::shared_ptr<ServerConfig> &,
                               HttpClient *) -> std::shared_ptr<MusicServerApi> {
                                throw std::runtime_error("connector broken");
                            });

        LogCapture log;
        QQmlApplicationEngine engine;
        QmlWarningGuard guard(engine);
        QCoro::waitFor(Startup::initApp());
        // Takes the throwing factory out before the first QVERIFY, because a failed check leaves
        // the function at once and later tests would still get the factory.
        setServerApiFactory(MusicServerType::subsonic, nullptr);
        const QString text = log.text();
        QVERIFY(text.contains(u"初始化音乐服务接口失败：connector broken"_s));
        QVERIFY(text.contains(u"恢复窗口信息"_s));
        QVERIFY(text.contains(u"应用初始化完毕"_s));
        QVERIFY(Startup::createRootView(engine));
        auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().first());
        QTRY_VERIFY(window->isVisible());
        window->close();
        WindowManager::instance().resetForTests();
    }

    // The library, the log and the preferences are their user's alone: a
    // fresh start writes nothing others may read, and a start closes what an
    // older run left open.
    void startsLeaveNothingReadableByOthers()
    {
        // VELLORIA_BIN_DIR has to name the folder of the built program; without it the path is
        // just /velloria and the next check fails.
        const QString bin = qEnvironmentVariable("VELLORIA_BIN_DIR") + u"/velloria"_s;
        QVERIFY2(QFile::exists(bin), qPrintable(bin));
        QTemporaryDir home;
        // Only the app's own folders are checked. Their parents data, config and cache stand in
        // for the user's XDG folders.
        const QStringList appFolders = {home.filePath(u"data/velloria"_s),
                                        home.filePath(u"config/velloria"_s),
                                        home.filePath(u"cache/velloria"_s)};
        const QString logs = appFolders[0] + u"/vo_caches/logs"_s;
        // Runs the app until start-up and the permission walk are done.
        auto start = [&] {
            // The log grows over both starts, so old lines must not count as new ones. Before the
            // first start the count is 0 and one line of each message is enough; before the second
            // it is 1, so each message must be there twice.
            const qsizetype walksBefore = logText(logs).count(u"应用文件夹权限检查完毕"_s);
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(u"XDG_DATA_HOME"_s, home.filePath(u"data"_s));
            env.insert(u"XDG_CONFIG_HOME"_s, home.filePath(u"config"_s));
            env.insert(u"XDG_CACHE_HOME"_s, home.filePath(u"cache"_s));
            env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
            QProcess app;
            app.setProcessEnvironment(env);
            app.start(bin, {});
            QVERIFY(app.waitForStarted());
            QTRY_VERIFY_WITH_TIMEOUT(logText(logs).count(u"应用初始化完毕"_s) > walksBefore &&
                                         logText(logs).count(u"应用文件夹权限检查完毕"_s) >
                                             walksBefore,
                                     30000);
            // Asks the app to quit and gives it five seconds before ending it by force.
            app.terminate();
            if (!app.waitForFinished(5000))
                app.kill();
        };
        // Sets one mode on the folder's tree, for directories or for files. The list starts with
        // the folder itself, so the isDir test keeps the pass over files from giving the folder a
        // file's mode, which would take away the right to enter it.
        auto openToOthers = [](const QString &folder, QDir::Filters kinds, int mode) {
            QDirIterator it(folder, kinds | QDir::NoDotAndDotDot | QDir::Hidden,
                            QDirIterator::Subdirectories);
            // The paths are collected in full before the first mode changes, so the walk does not
            // run over a tree that is being altered.
            QStringList paths = {folder};
            while (it.hasNext())
                paths << it.next();
            for (const QString &path : paths)
                if (QFileInfo(path).isDir() == bool(kinds & QDir::Dirs))
                    QVERIFY(::chmod(QFile::encodeName(path).constData(), mode_t(mode)) == 0);
        };

        start();
        QVERIFY(QFile::exists(appFolders[0] + u"/velloria.db"_s));
        QVERIFY(QFile::exists(appFolders[1] + u"/preferences.ini"_s));
        // The first start had an empty home, so this covers the modes the app gives to what it
        // creates.
        QCOMPARE(readableByOthers(appFolders), QStringList());

        // As an older run left them, with a cached song besides.
        QVERIFY(QDir().mkpath(appFolders[2] + u"/vo_caches/songs"_s));
        QFile song(appFolders[2] + u"/vo_caches/songs/a.mp3"_s);
        QVERIFY(song.open(QIODevice::WriteOnly));
        song.close();
        for (const QString &folder : appFolders) {
            openToOthers(folder, QDir::Dirs, 0755);
            openToOthers(folder, QDir::Files, 0644);
        }
        // Makes sure the modes were really opened; otherwise the empty list after the second start
        // would prove nothing.
        QVERIFY(readableByOthers(appFolders).size() >= 10);
        start();
        QCOMPARE(readableByOthers(appFolders), QStringList());
    }

    // Runs the program as the lyrics overlay and checks that neither the cache folder that holds
    // the logs nor the config folder comes into being.
    void overlayCreatesNoLogAndReadsNoSettings()
    {
        const QString bin = qEnvironmentVariable("VELLORIA_BIN_DIR") + u"/velloria"_s;
        QVERIFY2(QFile::exists(bin), qPrintable(bin));
        QTemporaryDir home;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"XDG_DATA_HOME"_s, home.path() + u"/data"_s);
        env.insert(u"XDG_CONFIG_HOME"_s, home.path() + u"/config"_s);
        env.insert(u"XDG_CACHE_HOME"_s, home.path() + u"/cache"_s);
        env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
        QProcess overlay;
        overlay.setProcessEnvironment(env);
        overlay.start(bin, {u"--desktop-lyrics-overlay"_s});
        QVERIFY(overlay.waitForStarted());
        QTest::qWait(1500);
        // The overlay must still be running after 1.5 seconds, or the missing folders could merely
        // mean that it had ended early.
        QCOMPARE(overlay.state(), QProcess::Running);
        overlay.terminate();
        if (!overlay.waitForFinished(5000))
            overlay.kill();
        // Looked at after the overlay was told to stop, so that folders made on the way out would
        // be noticed too.
        QVERIFY(!QDir(home.path() + u"/data/velloria/vo_caches"_s).exists());
        QVERIFY(!QDir(home.path() + u"/config/velloria"_s).exists());
    }
};

VELLORIA_TEST_GUI_MAIN(TestStartup)
#include "tst_startup.moc"
