/*
 * Runs the Qt Quick Test scenes around the settings pages against a real player manager, with a
 * probe that sets up and reads the state behind them. The setup resets the settings, creates the
 * database, waits for the player to initialise and then registers the probe as VelloriaTest.Probe.
 * Scenes use it to start or cancel the sleep timer and to read hosts, held settings and toasts.
 */
#include "core/appsettings.h"
#include "core/localization.h"
#include "librarytestdatabase.h"
#include "playback/playermanager.h"
#include "playback/sleeptimer.h"
#include "qmlguard.h"
#include "servers/musicserversettings.h"
#include "testenvironment.h"
#include "ui/overlay/toastlist.h"

#include <QQmlEngine>
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest>

#include <chrono>
#include <memory>

Q_IMPORT_QML_PLUGIN(VelloriaPlugin)

using namespace Qt::StringLiterals;

// What the scenes set up and read around the settings pages: the engine's
// sleep timer, the stored settings and the toasts.
class SettingsProbe : public QObject {
    Q_OBJECT
public:
    Q_INVOKABLE void startSleepTimer(int minutes)
    {
        PlayerManager::instance().sleepTimer().startSleepTimer(std::chrono::minutes(minutes));
    }
    Q_INVOKABLE bool sleepRunning() const
    {
        // The timer counts as running for as long as it has an end time.
        return PlayerManager::instance().sleepTimer().endTime().has_value();
    }
    Q_INVOKABLE void cancelSleep() { PlayerManager::instance().sleepTimer().cancelSleepTimer(); }
    Q_INVOKABLE QString lastToast() const
    {
        const auto toasts = ToastList::instance().toasts();
        return toasts.isEmpty() ? QString() : toasts.last().second;
    }
    Q_INVOKABLE void clearToasts() { ToastList::instance().clear(); }
    Q_INVOKABLE int storedMinutes() const { return AppSettings::player().longAudioMinDuration; }
    Q_INVOKABLE bool storedLyricGesture() const { return AppSettings::gesture().doubleTapBarLyric; }
    Q_INVOKABLE QStringList hosts() const
    {
        const auto server = AppSettings::musicServer().currentServerConfig();
        // Without a current server the list is empty, which a scene cannot tell from a server with
        // no hosts.
        return server ? server->hosts : QStringList();
    }
    Q_INVOKABLE void reset()
    {
        ToastList::instance().clear();
        // Comes before the server is added, so that the server goes into the fresh registry. Its
        // three addresses are one more than the address page has lines.
        AppSettings::useFreshDefaultsForTests();
        AppSettings::musicServer().addServerConfig(
            ServerConfig::create(QList<ServerCredential>{ServerCredential(u"me"_s, u"pw"_s)},
                                 QStringList{u"http://127.0.0.1:9/"_s, u"http://127.0.0.1:10/"_s,
                                             u"http://127.0.0.1:11/"_s},
                                 MusicServerType::navidrome),
            true);
    }
};

class SettingsSetup : public QObject {
    Q_OBJECT

public Q_SLOTS:
    void qmlEngineAvailable(QQmlEngine *engine)
    {
        recordEngineWarnings(engine);
        setAppLanguage(u"en"_s);
        m_probe.reset();
        m_database = std::make_unique<LibraryTestDatabase>();
        // Initialising is a coroutine; waitFor() blocks until it ends, so no scene meets a
        // half-ready player. The database is created before it.
        QCoro::waitFor(PlayerManager::instance().initPlayerManager());
        qmlRegisterSingletonInstance("VelloriaTest", 1, 0, "Probe", &m_probe);
    }
    void cleanupTestCase()
    {
        // The player manager is a singleton that outlives this object, so a timer started by a
        // scene is stopped here.
        PlayerManager::instance().sleepTimer().cancelSleepTimer();
        m_database.reset();
        AppSettings::resetForTests();
    }

private:
    // Must outlive the QML engine, which is given its address and does not own it.
    SettingsProbe m_probe;
    std::unique_ptr<LibraryTestDatabase> m_database;
};

int main(int argc, char **argv)
{
    TestEnvironment::setUp();
    recordRunWarnings();
    int failed = 0;
    {
        SettingsSetup setup;
        failed = quick_test_main_with_setup(argc, argv, "settings", QUICK_TEST_SOURCE_DIR, &setup);
    }
    return endRunWithWarnings(failed);
}

#include "tst_settingsquick.moc"
