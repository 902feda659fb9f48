/*
 * Drives submitLogin and ServerLoginController from typed input to the final login state, with
 * doubles in place of the server APIs. Before a test, init fills a library database, cache files
 * and settings as left by an old server; the test then submits a login and checks what was
 * replaced or kept. The file-wide g_loginOutcome decides whether the double accepts, refuses or
 * throws, and the double records the one-time codes it saw. Both outlive a single test, so init
 * must reset them before a login runs. Success swaps the server and wipes the old data, while the
 * failures tested leave the current server as it was.
 */
#include "core/logging.h"
#include "core/settingsgroups.h"
#include "data/albumqueries.h"
#include "data/downloadtaskqueries.h"
#include "data/folderqueries.h"
#include "data/songlistqueries.h"
#include "data/songqueries.h"
#include "logcapture.h"
#include "servers/librarysyncer.h"
#include "servers/loginflow.h"
#include "servers/musicserversettings.h"
#include "servers/serverlogincontroller.h"
#include "servers/serverruntime.h"
#include "storage/cachefiles.h"
#include "storage/storagepaths.h"
#include "syncfixture.h"
#include "taskrunner.h"
#include "testenvironment.h"

#include <QSignalSpy>

using namespace Qt::StringLiterals;

namespace {

// What the next login of any server answers: true, false, or a failure.
std::function<bool()> g_loginOutcome = [] { return true; };

class LoginApiDouble : public LibraryApiDouble {
public:
    using LibraryApiDouble::LibraryApiDouble;
    // Static because the API objects are made inside the factory, where a test has no handle on
    // them. Entries are in the order of the attempts.
    static inline QList<std::optional<QString>> otpCodesSeen;

    QCoro::Task<bool> login() override
    {
        // Holds a reference in the coroutine frame, so the object survives the suspension below
        // even if the caller drops its own pointer.
        auto self = shared_from_this();
        // Forces a real suspension: the rest runs from the event loop, so the login is still open
        // when control first returns to the caller.
        co_await QCoro::sleepFor(std::chrono::milliseconds(1));
        // Recorded before the outcome is asked, so attempts that throw are counted too.
        otpCodesSeen << currentCredential()->otpCode;
        // The outcome may throw; the exception then travels through the task to whoever awaits
        // login().
        co_return g_loginOutcome();
    }
};

// Puts the double behind each server kind, so a test can pick any of them without a network. The
// loop relies on the enumerators running from 0 without gaps.
void installLoginDoubles()
{
    for (int i = 0; i < enumCount<MusicServerType>(); ++i) {
        const auto kind = MusicServerType(i);
        setServerApiFactory(
            kind, [kind](const std::shared_ptr<ServerConfig> &config, HttpClient *client) {
                return std::make_shared<LoginApiDouble>(kind, config, client);
            });
    }
}

// Builds the error a login call would throw. Without a type the HttpError carries no MSErrorInfo,
// which is how a plain HTTP failure is told from one the server explained.
HttpError serverError(std::optional<MSExceptionType> type, std::optional<QString> message)
{
    HttpRequest request;
    request.url = QUrl(u"http://127.0.0.1:9/rest/ping"_s);
    return HttpError(HttpErrorKind::badResponse, request, std::nullopt,
                     type ? std::optional<MSErrorInfo>(MSErrorInfo(*type)) : std::nullopt, message);
}

void writeFile(const QString &path)
{
    // QFile creates no missing folders, so the parent path has to exist before the open.
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("x");
}

// Leaves the one-time code and the retry flag at their defaults; the two-factor test sets them on
// the result itself.
LoginInput typed(QString user, QString password, QString address, QString quickConnect)
{
    LoginInput input;
    input.username = std::move(user);
    input.password = std::move(password);
    input.address = std::move(address);
    input.quickConnect = std::move(quickConnect);
    return input;
}

// Keeps the event loop running until the state leaves loading, and fails the test after 10
// seconds. It returns at once when the state has already settled.
void waitForEnd(ServerLoginController &controller)
{
    QTRY_VERIFY_WITH_TIMEOUT(controller.loginState() != LoginState::loading, 10000);
}

} // namespace

// Test data columns are stored as QVariant, so addColumn and QFETCH need these types known to the
// meta-type system.
Q_DECLARE_METATYPE(MusicServerType)
Q_DECLARE_METATYPE(LoginState)
Q_DECLARE_METATYPE(std::function<bool()>)

// The old server is current, with a library, cached files and changed settings.
class TestLoginFlow : public QObject {
    Q_OBJECT

    std::unique_ptr<SyncFixture> m_fixture;
    // Root of the cache and music folders of one test. Destroying it deletes the directory and
    // whatever a test left inside.
    std::unique_ptr<QTemporaryDir> m_files;

    // The path must lie below the cache root that init sets, since the test of a successful login
    // expects these files to be gone afterwards.
    QString cacheFile(const QString &relative) const
    {
        return m_files->filePath(u"cache/vo_caches/"_s + relative);
    }

private Q_SLOTS:
    // Runs before each test and again before each data row, so a row never sees what the row
    // before it wiped or changed.
    void init()
    {
        m_fixture = std::make_unique<SyncFixture>();
        installLoginDoubles();
        // The outcome is global, and the two-factor test leaves a lambda in it that refers to one
        // of its own locals. It has to be replaced before another login can call it.
        g_loginOutcome = [] { return true; };
        LoginApiDouble::otpCodesSeen.clear();

        m_files = std::make_unique<QTemporaryDir>();
        installLoginFileSteps();
        // Both roots point into the temporary directory, so clearing the old server's files cannot
        // reach real user data.
        StoragePaths::setCacheRoot(m_files->filePath(u"cache"_s));
        StoragePaths::setMusicDir(m_files->filePath(u"data/songs"_s));
        // Two cache files and one downloaded song: together they are the 3 files in the expected
        // log line 清理3个缓存文件.
        writeFile(cacheFile(u"songs/s1.mp3"_s));
        writeFile(cacheFile(u"assets/cover.jpg"_s));
        writeFile(m_files->filePath(u"data/songs/Artist/s2.mp3"_s));

        // One row goes into each table that a successful login must empty. The log lines expected
        // later count 1 for each, so adding a row here means changing those texts.
        Album album;
        album.id = u"a"_s;
        album.title = u"t"_s;
        album.coverArtId = u"c"_s;
        runTask(saveLibraryAlbums({LibraryAlbum(album)}));
        Song song;
        song.id = u"s"_s;
        runTask(saveLibrarySongs({LibrarySong(song)}));
        Playlist list;
        list.id = u"l"_s;
        runTask(saveSongList(SongList(list)));
        // The relation uses the ids of the list and the song saved above, "l" and "s".
        runTask(saveSongListRelations({{u"l"_s, u"n"_s, u"s"_s, u"t"_s, 0, u"0"_s}}));
        LibraryFolder folder;
        folder.id = folder.folderName = folder.folderPath = u"f"_s;
        runTask(insertLibraryFolder(folder));
        DownloadTask task;
        task.id = u"s"_s;
        task.title = u"t"_s;
        task.createTime = QDateTime::currentDateTime();
        runTask(insertDownloadTasks({task}));

        // Each value differs from the one a reset gives (loop mode false, volume 1.0, incremental
        // sync true), otherwise the reset could not be seen. The limit 7 is also distinct from 2,
        // which shows whether a server kind keeps it or lowers it.
        AppSettings::playMode().loopMode = true;
        AppSettings::player().volume = 0.5;
        AppSettings::dataFetch().incrementalSync = false;
        AppSettings::transform().downloadLimit = 7;
    }

    // Called after failed tests as well, so the next init starts without the old fixture, files or
    // log state.
    void cleanup()
    {
        m_fixture.reset();
        m_files.reset();
        AppLog::resetForTests();
    }

    // The last two columns hold settings that depend on the kind: Subsonic keeps the download
    // limit 7 from init, the other two rows end at 2, and only Plex gets origin as mobile quality.
    void successReplacesTheServerAndClearsTheOldLibrary_data()
    {
        QTest::addColumn<MusicServerType>("kind");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("quickConnect");
        QTest::addColumn<QStringList>("hosts");
        QTest::addColumn<int>("downloadLimit");
        QTest::addColumn<AudioQuality>("mobileQuality");
        QTest::newRow("subsonic") << MusicServerType::subsonic << u"http://127.0.0.1:4040"_s
                                  << QString() << QStringList{u"http://127.0.0.1:4040/"_s} << 7
                                  << AudioQuality::standard;
        // A bare QuickConnect id is no address, so the host list stays empty and the id is found
        // in the credential's qcId instead.
        QTest::newRow("audio station by QuickConnect id")
            << MusicServerType::audioStation << QString() << u"myNas"_s << QStringList{} << 2
            << AudioQuality::standard;
        QTest::newRow("plex") << MusicServerType::plex << QString() << QString() << QStringList{}
                              << 2 << AudioQuality::origin;
    }

    // Logs in while a sync of the old server hangs, then checks the registry, tables, files,
    // settings, syncer and log in turn. Only at the end is the old sync let go, to show that it
    // cannot disturb the new state.
    void successReplacesTheServerAndClearsTheOldLibrary()
    {
        QFETCH(MusicServerType, kind);
        QFETCH(QString, address);
        QFETCH(QString, quickConnect);
        QFETCH(QStringList, hosts);
        QFETCH(int, downloadLimit);
        QFETCH(AudioQuality, mobileQuality);

        // A sync of the old server is still in progress.
        LibrarySyncer &syncer = AppRuntime::librarySyncer();
        m_fixture->api().holdStatus = true;
        // A QCoro task starts running on the call and returns at its first suspension, so the task
        // id is already set on the next line. The task is kept in a variable to be finished later.
        QCoro::Task<> oldRun = syncer.syncLibrary();
        QVERIFY(syncer.taskId());

        LogCapture log;
        ServerLoginController controller;
        controller.selectServerType(kind);
        // Connected before the login is submitted, to prove that zero or one candidate address
        // never raises the question.
        QSignalSpy choices(&controller, &ServerLoginController::loginUrlChoiceRequested);
        runTask(submitLogin(&controller, typed(u"me"_s, u"secret"_s, address, quickConnect)));
        waitForEnd(controller);
        QCOMPARE(controller.loginState(), LoginState::success);
        QCOMPARE(choices.count(), 0);

        MusicServerSettings &registry = AppSettings::musicServer();
        QCOMPARE(registry.servers().size(), 1);
        const auto current = registry.currentServerConfig();
        // Compares shared pointers: the registry must hold the very object the controller logged
        // in with, not an equal copy.
        QCOMPARE(current, controller.pendingConfig());
        QCOMPARE(current->serverType, kind);
        QCOMPARE(current->hosts, hosts);
        QCOMPARE(current->currentCredential()->qcId, kind == MusicServerType::audioStation
                                                         ? std::optional<QString>(quickConnect)
                                                         : std::nullopt);

        for (const QString &table : {u"album"_s, u"song"_s, u"song_list"_s, u"song_list_relation"_s,
                                     u"download_task"_s, u"folder"_s})
            QCOMPARE(m_fixture->db.count(table), 0);
        QVERIFY(!QFile::exists(cacheFile(u"songs/s1.mp3"_s)));
        QVERIFY(!QFile::exists(cacheFile(u"assets/cover.jpg"_s)));
        QVERIFY(QDir(StoragePaths::musicDir()).isEmpty());

        QCOMPARE(AppSettings::playMode().loopMode, false);
        QCOMPARE(AppSettings::player().volume, 1.0);
        QCOMPARE(AppSettings::dataFetch().incrementalSync, true);
        QCOMPARE(AppSettings::transform().downloadLimit, downloadLimit);
        QCOMPARE(AppSettings::transform().ngOnlineAudioQuality, mobileQuality);
        // The old run is still held here, so the id was cleared by the login's reset and not by
        // that run ending.
        QVERIFY(!syncer.taskId());

        const QString text = log.text();
        for (const QString &line :
             {u"登录成功，开始清理旧数据"_s, u"清理1条专辑记录"_s, u"清理1条歌曲记录"_s,
              u"清理1条歌单记录"_s, u"清理1条歌单关联记录"_s, u"清理3个缓存文件"_s,
              u"清理1个下载任务"_s, u"清理1个文件夹记录"_s, u"初始化新的音乐库"_s, u"初始化完成"_s})
            QVERIFY2(text.contains(line), qPrintable(line));
        // The typed password must not appear in the captured log.
        QVERIFY(!text.contains(u"secret"_s));

        // The old run ends without touching the new syncer state.
        m_fixture->api().holdStatus = false;
        runTask(std::move(oldRun));
        QVERIFY(!syncer.taskId());
    }

    // An address without a scheme gives several candidates. The handler picks the second one, and
    // only that one may end up as host.
    void severalAddressesAreOfferedForAChoice()
    {
        ServerLoginController controller;
        controller.selectServerType(MusicServerType::subsonic);
        QStringList offered;
        connect(&controller, &ServerLoginController::loginUrlChoiceRequested, &controller,
                [&](const QStringList &candidates) {
                    offered = candidates;
                    // The slot runs inside the emit, as sender and receiver share a thread. The
                    // controller must therefore accept an answer before its signal has returned.
                    controller.chooseLoginUrl(candidates.at(1));
                });
        runTask(submitLogin(&controller, typed(u"me"_s, u"pw"_s, u"box.lan"_s, QString())));
        waitForEnd(controller);
        // The order is part of the check, because the handler picks by position: index 1 is the
        // http address with port 4040.
        QCOMPARE(offered, (QStringList{u"http://box.lan"_s, u"http://box.lan:4040"_s,
                                       u"https://box.lan"_s}));
        QCOMPARE(controller.loginState(), LoginState::success);
        QCOMPARE(AppSettings::musicServer().currentServerConfig()->hosts,
                 QStringList{u"http://box.lan:4040/"_s});
    }

    // "box.lan" leads to a choice that the handler closes; a lone space counts as no address, so
    // the attempt ends with a different log text.
    void closingTheChoiceOrGivingNoAddressFails_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("logged");
        QTest::newRow("choice closed") << u"box.lan"_s << u"未选择访问地址"_s;
        QTest::newRow("no address") << u" "_s << u"未找到可用的访问地址"_s;
    }

    void closingTheChoiceOrGivingNoAddressFails()
    {
        QFETCH(QString, address);
        QFETCH(QString, logged);
        LogCapture log;
        ServerLoginController controller;
        controller.selectServerType(MusicServerType::navidrome);
        // An empty address stands for a choice closed without picking.
        connect(&controller, &ServerLoginController::loginUrlChoiceRequested, &controller,
                [&] { controller.chooseLoginUrl(QString()); });
        const auto previous = AppSettings::musicServer().currentServerConfig();
        runTask(submitLogin(&controller, typed(u"me"_s, u"pw"_s, address, QString())));
        // There is no wait here: the state must already be fail when the submitLogin task
        // finishes.
        QCOMPARE(controller.loginState(), LoginState::fail);
        QCOMPARE(controller.statusMessage(), std::nullopt);
        QVERIFY(log.contains(logged));
        QCOMPARE(AppSettings::musicServer().currentServerConfig(), previous);
        // The song row from init is still there, so a failed attempt has not started the cleanup.
        QCOMPARE(m_fixture->db.count(u"song"_s), 1);
    }

    // Nobody answers the choice, so the attempt is still suspended when its controller is deleted.
    // The task must then finish without an error and without touching the dead object.
    void aPageClosedWhileChoosingEndsTheAttempt()
    {
        // Allocated by hand so that the test decides when it dies, in the middle of the attempt.
        auto *controller = new ServerLoginController;
        controller->selectServerType(MusicServerType::subsonic);
        QCoro::Task<> attempt =
            submitLogin(controller, typed(u"me"_s, u"pw"_s, u"box.lan"_s, QString()));
        delete controller;
        QVERIFY(!runTask(std::move(attempt)).failed());
        QCOMPARE(AppSettings::musicServer().servers().size(), 1);
    }

    void loginFailures_data()
    {
        QTest::addColumn<std::function<bool()>>("outcome");
        QTest::addColumn<LoginState>("state");
        QTest::addColumn<QString>("message"); // "-" for none
        // The returned lambda copies type and message, because it is called long after this data
        // function has returned.
        const auto throwing = [](std::optional<MSExceptionType> type,
                                 std::optional<QString> message) -> std::function<bool()> {
            return [type, message]() -> bool { throw serverError(type, message); };
        };
        QTest::newRow("refused") << std::function<bool()>([] { return false; }) << LoginState::fail
                                 << u"-"_s;
        // The server sends a text here, yet no status message is expected: the fail state alone
        // has to tell the user.
        QTest::newRow("wrong password")
            << throwing(MSExceptionType::invalidUsernameOrPassword, u"Wrong username or password"_s)
            << LoginState::fail << u"-"_s;
        QTest::newRow("plex server choice")
            << throwing(MSExceptionType::pleaseSelectPlexServer, std::nullopt)
            << LoginState::selectPlexServer << u"-"_s;
        QTest::newRow("two-factor code wanted")
            << throwing(MSExceptionType::twoFactorRequired, std::nullopt) << LoginState::otp
            << u"-"_s;
        // Every other kind shows its fixed English text, not the server's wording.
        const QList<std::pair<MSExceptionType, QString>> texts{
            {MSExceptionType::responseParseError, u"Response parse error"_s},
            {MSExceptionType::serverError, u"Server error"_s},
            {MSExceptionType::unknown, u"Unknown error"_s},
            {MSExceptionType::missingParameter, u"Missing parameter"_s},
            {MSExceptionType::clientVersionTooLow, u"Client version too low"_s},
            {MSExceptionType::serverVersionTooLow, u"Server version too low"_s},
            {MSExceptionType::unsupportedAuthenticationMethod,
             u"Unsupported authentication method"_s},
            {MSExceptionType::insufficientPermissions, u"Insufficient permissions"_s},
            {MSExceptionType::trialExpired, u"Trial expired"_s},
            {MSExceptionType::notFound, u"Not found"_s},
        };
        // The same server text is used for all kinds and holds a user name and password, so any
        // leak of it into the status message breaks the comparison.
        for (const auto &[type, text] : texts)
            QTest::addRow("%s", qPrintable(enumName(type)))
                << throwing(type, u"Library is locked for me:hunter2"_s) << LoginState::fail
                << text;
        // A bare MSError is not an HttpError, so it needs its own handling. The fixed text for its
        // type still wins over "Ends today".
        QTest::newRow("server error without an exchange") << std::function<bool()>([]() -> bool {
            throw MSError(MSErrorInfo(MSExceptionType::trialExpired), u"Ends today"_s);
        }) << LoginState::fail << u"Trial expired"_s;
        // With no server error type there is no fixed text to choose, so the message of the HTTP
        // error itself is shown.
        QTest::newRow("http error without server error")
            << throwing(std::nullopt, u"Connection refused"_s) << LoginState::fail
            << u"Connection refused"_s;
        QTest::newRow("anything else")
            << std::function<bool()>([]() -> bool { throw std::runtime_error("broken"); })
            << LoginState::fail << u"-"_s;
    }

    void loginFailures()
    {
        QFETCH(std::function<bool()>, outcome);
        QFETCH(LoginState, state);
        QFETCH(QString, message);
        g_loginOutcome = outcome;
        LogCapture log;
        ServerLoginController controller;
        controller.selectServerType(MusicServerType::jellyfin);
        const auto previous = AppSettings::musicServer().currentServerConfig();
        runTask(submitLogin(&controller,
                            typed(u"me"_s, u"pw"_s, u"http://127.0.0.1:8096"_s, QString())));
        QCOMPARE(controller.loginState(), state);
        // "-" is turned into no message at all, which a plain QString column could not tell from
        // an empty one.
        QCOMPARE(controller.statusMessage(),
                 message == u"-"_s ? std::nullopt : std::optional<QString>(message));
        QCOMPARE(AppSettings::musicServer().currentServerConfig(), previous);
        // Only a login that failed (not one that said no) is logged as a failure.
        QCOMPARE(log.contains(u"登录失败："_s), QByteArray(QTest::currentDataTag()) != "refused");
    }

    // Submits three times on one controller: no code, a refused code, then an accepted one. Each
    // retry has to go on with the config made by the first attempt.
    void aTwoFactorRetryReusesTheServerOfTheFirstAttempt()
    {
        bool askForCode = true;
        // Captures the flag by reference, so the test can switch the server from asking to
        // accepting between two attempts.
        g_loginOutcome = [&askForCode]() -> bool {
            if (askForCode)
                throw serverError(MSExceptionType::twoFactorRequired,
                                  u"Two-factor authentication required"_s);
            return true;
        };
        ServerLoginController controller;
        controller.selectServerType(MusicServerType::audioStation);
        runTask(
            submitLogin(&controller, typed(u"me"_s, u"pw"_s, QString(), u"http://nas.lan:5000"_s)));
        QCOMPARE(controller.loginState(), LoginState::otp);
        const auto firstConfig = controller.pendingConfig();
        // A full address in the QuickConnect field serves twice: with a slash added it becomes the
        // host, and as typed it stays in qcId.
        QCOMPARE(firstConfig->hosts, QStringList{u"http://nas.lan:5000/"_s});
        QCOMPARE(firstConfig->currentCredential()->qcId, u"http://nas.lan:5000"_s);

        // A code refused again ends the attempt.
        LoginInput retry = typed(u"me"_s, u"pw"_s, QString(), u"http://nas.lan:5000"_s);
        retry.otpCode = u"111111"_s;
        // With this flag the same twoFactorRequired error leads to fail with a message, where the
        // first attempt went to otp.
        retry.otpRetry = true;
        runTask(submitLogin(&controller, retry));
        QCOMPARE(controller.loginState(), LoginState::fail);
        QCOMPARE(controller.statusMessage(), u"Two-factor authentication required"_s);

        askForCode = false;
        retry.otpCode = u"123456"_s;
        runTask(submitLogin(&controller, retry));
        waitForEnd(controller);
        QCOMPARE(controller.loginState(), LoginState::success);
        // The same pointer after three attempts proves that no retry built a new config.
        QCOMPARE(controller.pendingConfig(), firstConfig);
        // The first attempt had no code, hence the leading nullopt; the refused code is listed
        // because the double records before it throws.
        QCOMPARE(LoginApiDouble::otpCodesSeen,
                 (QList<std::optional<QString>>{std::nullopt, u"111111"_s, u"123456"_s}));
    }

    // The server accepts the login, but the library reset that follows fails. The controller must
    // end in fail with a message, and the old server must stay current.
    void aFailedResetEndsTheLoginInFail()
    {
        // Taking the database away after init has filled it makes the reset fail while the login
        // itself still works. The next init builds a new fixture.
        setLibraryDatabase(nullptr);
        LogCapture log;
        ServerLoginController controller;
        controller.selectServerType(MusicServerType::subsonic);
        const auto previous = AppSettings::musicServer().currentServerConfig();
        runTask(submitLogin(&controller,
                            typed(u"me"_s, u"pw"_s, u"http://127.0.0.1:4040"_s, QString())));
        waitForEnd(controller);
        QCOMPARE(controller.loginState(), LoginState::fail);
        QVERIFY(controller.statusMessage());
        QVERIFY(log.contains(u"初始化音乐库失败："_s));
        QVERIFY(!log.contains(u"初始化完成"_s));
        QCOMPARE(AppSettings::musicServer().currentServerConfig(), previous);
    }
};

VELLORIA_TEST_MAIN(TestLoginFlow)
#include "tst_loginflow.moc"
