// The main road of a new user through the real window, against a fake
// Subsonic server on loopback: sign in on the login page, land on the home
// page, open the list of every song from the sidebar, play a song (the
// position advances, the player bar and the media session show it), pause,
// skip, quit; then start again and find the queue where it was.
//
// The two starts are two processes of this executable sharing one set of XDG
// folders and one keyring, so the second really starts from what the first
// left on disk. The test without arguments runs the server and both.

#include "core/appsettings.h"
#include "core/clock.h"
#include "core/events.h"
#include "core/tasks.h"
#include "servers/librarysyncer.h"
#include "servers/serverconnectionstate.h"
#include "servers/serverruntime.h"
#include "core/localization.h"
#include "core/logging.h"
#include "core/settingsstore.h"
#include "fakelibrary.h"
#include "fakesubsonic.h"
#include "playback/localplayback.h"
#include "playback/player.h"
#include "playback/playermanager.h"
#include "playback/playqueuemanager.h"
#include "servers/musicserversettings.h"
#include "startup.h"
#include "ui/shell/router.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusArgument>
#include <QDirIterator>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QProcess>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QtQml/qqmlextensionplugin.h>
#include <QtTest>

#include <QCoroTask>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <functional>

Q_IMPORT_QML_PLUGIN(VelloriaPlugin)

using namespace Qt::StringLiterals;

// A step of the road; the road stops at the first that fails.
#define STEP(...)                                                                                  \
    do {                                                                                           \
        __VA_ARGS__;                                                                               \
        if (QTest::currentTestFailed())                                                            \
            return;                                                                                \
    } while (0)

namespace {

const char *kPhase = "VELLORIA_ROAD_PHASE";

// An item on screen that takes a tap: visible up its whole chain, enabled,
// and with a size.
bool usable(QQuickItem *item)
{
    return item && item->isVisible() && item->isEnabled() && item->width() > 0 &&
           item->height() > 0;
}

// The first item of that name that can be used, else the first of that name.
QQuickItem *findItem(QQuickItem *root, const QString &name, QQuickItem **fallback = nullptr)
{
    if (!root)
        return nullptr;
    QQuickItem *first = nullptr;
    if (!fallback)
        fallback = &first;
    if (root->objectName() == name) {
        if (usable(root))
            return root;
        if (!*fallback)
            *fallback = root;
    }
    for (QQuickItem *child : root->childItems())
        if (QQuickItem *found = findItem(child, name, fallback); found && usable(found))
            return found;
    return fallback == &first ? first : nullptr;
}

// The media session as another program on the bus reads it: over a
// connection of its own, without blocking the loop the session answers on.
QVariant mprisProperty(const QString &name)
{
    QDBusConnection probe =
        QDBusConnection::connectToBus(QDBusConnection::SessionBus, u"velloria-road-probe"_s);
    QDBusMessage get = QDBusMessage::createMethodCall(
        u"org.mpris.MediaPlayer2.velloria"_s, u"/org/mpris/MediaPlayer2"_s,
        u"org.freedesktop.DBus.Properties"_s, u"Get"_s);
    get << u"org.mpris.MediaPlayer2.Player"_s << name;
    QDBusPendingCall call = probe.asyncCall(get, 5000);
    if (!QTest::qWaitFor([&] { return call.isFinished(); }, 6000) || call.isError())
        return {};
    const QList<QVariant> arguments = call.reply().arguments();
    return arguments.isEmpty() ? QVariant() : arguments.first().value<QDBusVariant>().variant();
}

bool mprisCall(const QString &method)
{
    QDBusConnection probe =
        QDBusConnection::connectToBus(QDBusConnection::SessionBus, u"velloria-road-probe"_s);
    QDBusMessage message = QDBusMessage::createMethodCall(
        u"org.mpris.MediaPlayer2.velloria"_s, u"/org/mpris/MediaPlayer2"_s,
        u"org.mpris.MediaPlayer2.Player"_s, method);
    QDBusPendingCall call = probe.asyncCall(message, 5000);
    return QTest::qWaitFor([&] { return call.isFinished(); }, 6000) && !call.isError();
}

QString mprisTitle()
{
    const QVariant metadata = mprisProperty(u"Metadata"_s);
    QVariantMap map;
    if (metadata.canConvert<QDBusArgument>())
        metadata.value<QDBusArgument>() >> map;
    else
        map = metadata.toMap();
    return map.value(u"xesam:title"_s).toString();
}

qint64 positionMs()
{
    Player *player = PlayerManager::instance().playerFor();
    const std::optional<PlayerDuration> position = player ? player->position() : std::nullopt;
    return position ? std::chrono::duration_cast<std::chrono::milliseconds>(*position).count() : -1;
}

QString currentSongId()
{
    const std::optional<QueueItem> item = PlayerManager::instance().queueManager().currentItem();
    return item ? (*item)->id : QString();
}

} // namespace

class TestMainRoad : public QObject {
    Q_OBJECT

    QQmlApplicationEngine *m_engine = nullptr;
    bool m_syncStarted = false;
    bool m_connectStarted = false;

    // The home page's start-up connects to the server after the first frame
    // (which starts the player and restores the queue) and then copies the
    // library; the road only waits for it.
    void waitForHomeStartUp(bool sync)
    {
        QTRY_VERIFY_WITH_TIMEOUT(m_connectStarted, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!AppRuntime::connectionState().offline(), 10000);
        if (sync)
            QTRY_VERIFY_WITH_TIMEOUT(m_syncStarted, 10000);
    }
    QQuickWindow *m_window = nullptr;

    bool inPhase(const char *phase) const { return qgetenv(kPhase) == phase; }

    // The app as `main` starts it, with libmpv's null audio output.
    void startApp()
    {
        // Whether the app started copying the library on its own.
        AppRuntime::eventBus().listen<BackgroundTaskEvent>(
            this, [this](const BackgroundTaskEvent &e) {
                if (e.type == BackgroundTaskType::loadingData && e.running)
                    m_syncStarted = true;
                if (e.type == BackgroundTaskType::connectServer && e.running)
                    m_connectStarted = true;
            });
        m_engine = new QQmlApplicationEngine(this);
        Startup::initWindowEffect();
        Startup::initWindowManager();
        AppLog::initLogger();
        AppLog::routeQtMessages();
        installLocalPlayback(PlayerManager::instance(), {{"ao", "null"}});
        QCoro::waitFor(Startup::initApp());
        QVERIFY(Startup::createRootView(*m_engine));
        m_window = qobject_cast<QQuickWindow *>(m_engine->rootObjects().constFirst());
        QVERIFY(m_window);
        QTRY_VERIFY_WITH_TIMEOUT(m_window->isExposed(), 10000);
    }

    QQuickItem *item(const QString &name) const { return findItem(m_window->contentItem(), name); }

    QQuickItem *waitFor(const QString &name, int timeout = 10000)
    {
        QQuickItem *found = nullptr;
        (void)QTest::qWaitFor(
            [&] {
                found = item(name);
                return usable(found);
            },
            timeout);
        if (!usable(found)) {
            dumpWindow(name);
            return nullptr;
        }
        // A tap while the login page turns or a sheet slides goes nowhere:
        // the views are at rest first.
        QQuickItem *login = item(u"serverLoginPage"_s);
        (void)QTest::qWaitFor([&] { return !login || !login->property("moving").toBool(); }, 5000);
        QTest::qWait(150);
        return found;
    }

    // What the window showed when an item did not come, for the person
    // reading the failure.
    void dumpWindow(const QString &missing)
    {
        const QString dir = qEnvironmentVariable("VELLORIA_ROAD_PICTURES");
        if (!dir.isEmpty())
            m_window->grabWindow().save(dir + u"/missing-"_s + missing + u".png"_s);
        QStringList names;
        std::function<void(QQuickItem *)> walk = [&](QQuickItem *at) {
            if (!at->objectName().isEmpty() && at->isVisible())
                names << at->objectName();
            for (QQuickItem *child : at->childItems())
                walk(child);
        };
        walk(m_window->contentItem());
        qWarning().noquote() << "no usable" << missing << "among:" << names.join(u' ');
    }

    void tap(QQuickItem *target)
    {
        QVERIFY2(target, "nothing to tap");
        const QPointF centre =
            target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
        QTest::mouseClick(m_window, Qt::LeftButton, Qt::NoModifier, centre.toPoint());
    }

    void typeInto(QQuickItem *field, const QString &text)
    {
        QVERIFY2(field, "no field to type into");
        STEP(tap(field));
        QTRY_VERIFY(field->hasActiveFocus());
        QTest::keyClick(m_window, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(m_window, Qt::Key_Backspace);
        for (const QChar c : text)
            QTest::keyClick(m_window, c.toLatin1());
    }

    QString itemText(const QString &name) const
    {
        QQuickItem *found = item(name);
        return found ? found->property("text").toString() : QString();
    }

    // The queue as last written to the preferences.
    QString savedQueue() const { return preferences()->value(u"last_playlist"_s).toString(); }

private Q_SLOTS:
    void road()
    {
        if (qEnvironmentVariableIsSet(kPhase))
            QSKIP("a phase of the road runs alone");
        FakeLibrary library(FakeLibraryShape{40, 4, 2, 0, 50});
        // Long enough to pause and skip by hand.
        library.setAudioSeconds(30);
        FakeSubsonic server(library, FakeAccount{u"demo"_s, u"road-pass-2207"_s});
        QTemporaryDir home;
        QVERIFY(home.isValid());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char *folder : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"}) {
            const QString path = home.filePath(QString::fromLatin1(folder));
            QVERIFY(QDir().mkpath(path));
            env.insert(QString::fromLatin1(folder), path);
        }
        env.insert(u"VELLORIA_ROAD_URL"_s, server.baseUrl());
        env.insert(u"VELLORIA_ROAD_USER"_s, server.username());
        env.insert(u"VELLORIA_ROAD_PASSWORD"_s, server.password());
        const auto runPhase = [&](const QString &phase) {
            QProcess child;
            QProcessEnvironment phaseEnv = env;
            phaseEnv.insert(QString::fromLatin1(kPhase), phase);
            child.setProcessEnvironment(phaseEnv);
            child.setProcessChannelMode(QProcess::MergedChannels);
            child.start(QCoreApplication::applicationFilePath(), {phase});
            const bool finished = child.waitForFinished(100000);
            if (!finished) {
                child.kill();
                child.waitForFinished(5000);
            }
            const bool ok =
                finished && child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0;
            const QString output = QString::fromUtf8(child.readAll());
            if (!ok) {
                QString log;
                QDirIterator logs(home.path(), {u"velloria-*.log"_s}, QDir::Files,
                                  QDirIterator::Subdirectories);
                while (logs.hasNext()) {
                    QFile file(logs.next());
                    if (file.open(QIODevice::ReadOnly))
                        log += QString::fromUtf8(file.readAll().right(6000));
                }
                qWarning().noquote() << phase << (finished ? "failed" : "did not finish") << '\n'
                                     << output << "\nthe app's log:\n"
                                     << log;
            }
            return ok;
        };
        QVERIFY2(runPhase(u"signInAndPlay"_s), "the first start");
        QVERIFY2(runPhase(u"restoredQueue"_s), "the second start");
        // The songs came from the server, through the app's caching proxy.
        QVERIFY(!server.requestsTo(u"stream"_s).isEmpty() ||
                !server.requestsTo(u"stream.view"_s).isEmpty());
    }

    void signInAndPlay()
    {
        if (!inPhase("signInAndPlay"))
            QSKIP("runs as a phase of the road");
        startApp();

        // The login page over the window: Subsonic, the address, the account.
        STEP(tap(waitFor(u"serverTypeRow0"_s)));
        STEP(typeInto(waitFor(u"hostAddressFieldInput"_s),
                      qEnvironmentVariable("VELLORIA_ROAD_URL")));
        STEP(
            typeInto(waitFor(u"usernameFieldInput"_s), qEnvironmentVariable("VELLORIA_ROAD_USER")));
        STEP(typeInto(waitFor(u"passwordFieldInput"_s),
                      qEnvironmentVariable("VELLORIA_ROAD_PASSWORD")));
        STEP(tap(waitFor(u"loginButton"_s)));
        QQuickItem *enter = waitFor(u"loginOutcomeButton"_s, 20000);
        QVERIFY2(enter, "the login did not succeed");
        QTRY_COMPARE_WITH_TIMEOUT(itemText(u"loginOutcomeTitle"_s),
                                  pickText(u"登录成功"_s, u"Login Success"_s), 20000);
        STEP(tap(enter));
        QTRY_VERIFY_WITH_TIMEOUT(!usable(item(u"serverLoginPage"_s)), 10000);
        QCOMPARE(AppSettings::musicServer().servers().size(), 1);

        std::fprintf(stderr, "road: %s\n", "signed in");
        // Home, then the synced library.
        QCOMPARE(Router::instance().location(), u"/"_s);
        STEP(waitForHomeStartUp(true));
        std::fprintf(stderr, "road: %s\n", "library synced");
        // The sidebar's Songs entry opens the list of every song.
        STEP(tap(waitFor(u"sidebarEntry2"_s)));
        QQuickItem *page = waitFor(u"songListPage"_s);
        QVERIFY(page);
        // The list fills once the library copy that the sign-in started is in.
        QQuickItem *firstRow = waitFor(u"songTile_0"_s, 60000);
        QVERIFY(firstRow);
        const QString firstTitle = firstRow->property("title").toString();
        QVERIFY(!firstTitle.isEmpty());

        std::fprintf(stderr, "road: %s\n", "list shown");
        // Play: the position advances, the player bar and the media session show it.
        STEP(tap(firstRow));
        if (!QTest::qWaitFor(
                [] {
                    return PlayerManager::instance().playerFor() &&
                           PlayerManager::instance().playerFor()->playing();
                },
                20000)) {
            std::fprintf(stderr, "queue: %s\n", qPrintable(currentSongId()));
            dumpWindow(u"playing"_s);
        }
        QTRY_VERIFY_WITH_TIMEOUT(PlayerManager::instance().playerFor() &&
                                     PlayerManager::instance().playerFor()->playing(),
                                 20000);
        QTRY_VERIFY_WITH_TIMEOUT(positionMs() > 300, 20000);
        const qint64 early = positionMs();
        QTRY_VERIFY_WITH_TIMEOUT(positionMs() > early + 300, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(itemText(u"playerBarTitle"_s), firstTitle, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(mprisProperty(u"PlaybackStatus"_s).toString(), u"Playing"_s,
                                  10000);
        QTRY_COMPARE_WITH_TIMEOUT(mprisTitle(), firstTitle, 10000);
        std::fprintf(stderr, "road: %s\n", "playing");
        const QString firstId = currentSongId();

        // Pause: the position stands still, and the session says so.
        STEP(tap(waitFor(u"playPauseButton"_s)));
        QTRY_COMPARE_WITH_TIMEOUT(mprisProperty(u"PlaybackStatus"_s).toString(), u"Paused"_s,
                                  10000);
        const qint64 paused = positionMs();
        QTest::qWait(400);
        QVERIFY(qAbs(positionMs() - paused) < 150);

        std::fprintf(stderr, "road: %s\n", "paused");
        // Next: the second song of the list.
        STEP(tap(waitFor(u"nextButton"_s)));
        QTRY_VERIFY_WITH_TIMEOUT(!currentSongId().isEmpty() && currentSongId() != firstId, 10000);
        const QString secondId = currentSongId();
        const QString secondTitle =
            (*PlayerManager::instance().queueManager().currentItem())->title;
        QTRY_COMPARE_WITH_TIMEOUT(itemText(u"playerBarTitle"_s), secondTitle, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(mprisTitle(), secondTitle, 10000);

        std::fprintf(stderr, "road: %s\n", "skipped");
        // Quit once the queue is on disk: the second start reads it back.
        QTRY_VERIFY_WITH_TIMEOUT(savedQueue().contains(u"\"currentIndex\":1"_s), 10000);
        QVERIFY(savedQueue().contains(u"\"id\":\"all_music\""_s));
        preferences()->setValue(u"road_second_song"_s, secondId);
        preferences()->setValue(u"road_second_title"_s, secondTitle);
        preferences()->sync();
    }

    void restoredQueue()
    {
        if (!inPhase("restoredQueue"))
            QSKIP("runs as a phase of the road");
        startApp();
        // Signed in from the start: no login page, the queue where it was.
        QVERIFY(!usable(item(u"serverLoginPage"_s)));
        STEP(waitForHomeStartUp(false));
        const QString secondId = preferences()->value(u"road_second_song"_s).toString();
        const QString secondTitle = preferences()->value(u"road_second_title"_s).toString();
        QVERIFY(!secondId.isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(currentSongId(), secondId, 20000);
        const std::optional<QueueState> &state = PlayerManager::instance().queueManager().state();
        QVERIFY(state);
        QCOMPARE(state->id, u"all_music"_s);
        QCOMPARE(state->items.size(), 40);
        QVERIFY(state->pageInfo && state->pageInfo->type == u"all_music"_s);
        QTRY_COMPARE_WITH_TIMEOUT(itemText(u"playerBarTitle"_s), secondTitle, 10000);
        // And it plays from there when the desktop's media controls say so.
        QVERIFY(mprisCall(u"Play"_s));
        QTRY_VERIFY_WITH_TIMEOUT(positionMs() > 300, 20000);
        QCOMPARE(currentSongId(), secondId);
    }
};

int main(int argc, char **argv)
{
    pinLocalTimeZone();
    QApplication app(argc, argv);
    app.setApplicationName(u"velloria"_s);
    app.setQuitOnLastWindowClosed(false);
    std::setlocale(LC_NUMERIC, "C");
    // The parent reads a phase's output even when it has to end it.
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    TestMainRoad test;
    const int result = QTest::qExec(&test, argc, argv);
    if (!qEnvironmentVariableIsSet(kPhase))
        return result;
    // A phase ends as the app does when its user quits it: at once, with
    // what it saved on disk.
    std::fflush(nullptr);
    std::_Exit(result);
}

#include "tst_mainroad.moc"
