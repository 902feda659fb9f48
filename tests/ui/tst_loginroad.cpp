/*
 * Hosts a Qt Quick Test run in which QML test cases sign in to fake servers on loopback. The
 * harness calls the slots of LoginRoadSetup, which create one LoginRoadWorld and register it as a
 * QML singleton before the test cases load. The QML side calls reset() for a clean start, types
 * the addresses and accounts the world offers, and then asks it about login events, log contents,
 * warnings and control names. Settings, storage paths, connectivity and the log are process-wide,
 * so the order in which the world builds them up and takes them down matters.
 */
#include "core/appruntime.h"
#include "core/appsettings.h"
#include "core/events.h"
#include "core/logging.h"
#include "fakeaudiostation.h"
#include "fakehttpserver.h"
#include "fakejellyfin.h"
#include "fakesubsonic.h"
#include "librarytestdatabase.h"
#include "logcapture.h"
#include "qmlguard.h"
#include "servers/musicserverclient.h"
#include "servers/musicserversettings.h"
#include "servers/serverconfig.h"
#include "servers/serverlogincontroller.h"
#include "servers/serverruntime.h"
#include "storage/storagepaths.h"
#include "testenvironment.h"
#include "ui/login/serverloginpagemodel.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QQuickItem>
#include <QQmlEngine>
#include <QTemporaryDir>
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest>

// Links the static QML module's plugin into this executable so that the test cases can import it.
Q_IMPORT_QML_PLUGIN(VelloriaPlugin)

using namespace Qt::StringLiterals;

namespace {

// The two-factor code the Audio Station account asks for.
const QString stationCode = u"482913"_s;

QString hostOf(const QString &baseUrl)
{
    QString host = baseUrl;
    host.remove(u"http://"_s);
    if (host.endsWith(u'/'))
        host.chop(1);
    return host;
}

} // namespace

// What the login road's views sign in to, and what the test reads back: the
// fake servers on loopback, a fresh registry, database and log for each test,
// the library resets and the login events that happened.
class LoginRoadWorld : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString subsonicUrl READ subsonicUrl CONSTANT)
    Q_PROPERTY(QString subsonicUser READ subsonicUser CONSTANT)
    Q_PROPERTY(QString subsonicPassword READ subsonicPassword CONSTANT)
    Q_PROPERTY(QString jellyfinHost READ jellyfinHost CONSTANT)
    Q_PROPERTY(QString jellyfinUser READ jellyfinUser CONSTANT)
    Q_PROPERTY(QString jellyfinPassword READ jellyfinPassword CONSTANT)
    Q_PROPERTY(QString stationUrl READ stationUrl CONSTANT)
    Q_PROPERTY(QString stationUser READ stationUser CONSTANT)
    Q_PROPERTY(QString stationPassword READ stationPassword CONSTANT)
    Q_PROPERTY(QString stationCode READ code CONSTANT)
    Q_PROPERTY(QString garbageUrl READ garbageUrl CONSTANT)
    Q_PROPERTY(int loginEventCount READ loginEventCount NOTIFY loginEventsChanged)
public:
    // The guard is borrowed, not owned, and has to outlive this object because qmlWarnings() reads
    // from it.
    explicit LoginRoadWorld(QmlWarningGuard *guard)
        : m_subsonic(0, FakeAccount{u"alice"_s, u"sonic-pass-5521"_s}), m_guard(guard)
    {
        m_jellyfin.setAccount(u"mira"_s, u"jelly-pass-8834"_s);
        m_station.setAccount(u"nas"_s, u"station-pass-3390"_s);
        m_station.requireTwoFactor(stationCode);
        // This reply is neither JSON nor XML, which lets a test sign in at an address where
        // something answers that is no music server.
        m_garbage.route(QString(), u"*"_s, FakeResponse::text("<<not a reply>>"));
        // Logout events are skipped, so the counter grows with logins alone. The signal lets QML
        // bindings and waits follow it.
        AppRuntime::eventBus().listen<LoginChangedEvent>(this, [this](const LoginChangedEvent &e) {
            if (!e.loggedIn)
                return;
            ++m_loginEvents;
            Q_EMIT loginEventsChanged();
        });
    }
    // Takes the shared state down while the members it uses still exist.
    ~LoginRoadWorld() override { tearDown(); }

    QString subsonicUrl() const { return m_subsonic.baseUrl(); }
    QString subsonicUser() const { return m_subsonic.username(); }
    QString subsonicPassword() const { return m_subsonic.password(); }
    // Given without its scheme, unlike the other servers' addresses, so that a test can type a
    // bare host.
    QString jellyfinHost() const { return hostOf(m_jellyfin.baseUrl()); }
    QString jellyfinUser() const { return m_jellyfin.username(); }
    QString jellyfinPassword() const { return m_jellyfin.password(); }
    QString stationUrl() const { return m_station.baseUrl(); }
    // This name and the password below repeat the literals passed to setAccount() in the
    // constructor and have to be changed together with them.
    QString stationUser() const { return u"nas"_s; }
    QString stationPassword() const { return u"station-pass-3390"_s; }
    QString code() const { return stationCode; }
    QString garbageUrl() const { return m_garbage.baseUrl(); }
    int loginEventCount() const { return m_loginEvents; }

    // A first start: no server, an empty library, a fresh log.
    Q_INVOKABLE void reset()
    {
        // The old state has to go first, because the client must be detached before the settings
        // it is attached to are replaced.
        tearDown();
        AppSettings::useFreshDefaultsForTests();
        // Attached after the fresh defaults are in place, so the client works on the new registry
        // and not on the dropped one.
        AppRuntime::musicServerClient().attachServerSettings(AppSettings::musicServer());
        AppRuntime::setConnectivity(ConnectivityType::ethernet);
        // The directory has to exist before the storage paths are pointed into it.
        m_files = std::make_unique<QTemporaryDir>();
        StoragePaths::setCacheRoot(m_files->filePath(u"cache"_s));
        StoragePaths::setMusicDir(m_files->filePath(u"songs"_s));
        m_database = std::make_unique<LibraryTestDatabase>();
        m_log = std::make_unique<LogCapture>();
        m_loginEvents = 0;
        Q_EMIT loginEventsChanged();
    }

    // How often the old library was cleared for a new server.
    Q_INVOKABLE int libraryResets() const
    {
        // Counts the captured log lines that contain this message, so the number depends on the
        // exact wording the application logs. Before the first reset() there is no capture and the
        // result is 0.
        return int(m_log ? m_log->lines().filter(u"初始化完成"_s).size() : 0);
    }

    Q_INVOKABLE int registeredServers() const
    {
        return int(AppSettings::musicServer().servers().size());
    }

    // Until everything posted on the bus so far is delivered.
    Q_INVOKABLE void drainEvents()
    {
        // The type is local to this method, so no other code can post it. Its arrival means that
        // events queued before it have been delivered.
        struct Marker : AppEvent {};
        bool seen = false;
        QObject context;
        AppRuntime::eventBus().listen<Marker>(&context, [&seen](const Marker &) { seen = true; });
        AppRuntime::eventBus().post(Marker{});
        // On a timeout the macro records a failure and returns from this method, which therefore
        // has to return void.
        QTRY_VERIFY_WITH_TIMEOUT(seen, 5000);
    }

    // The secrets of every sign-in so far that the log holds in clear: the
    // passwords typed, the code, and the tokens, salts and sessions the
    // servers handed out or the client derived.
    Q_INVOKABLE QStringList secretsInLog(const QStringList &typed) const
    {
        // A password that is typed and also belongs to one of the fake accounts is in the list
        // twice, and is then reported twice if the log holds it.
        QStringList secrets = typed;
        secrets << subsonicPassword() << jellyfinPassword() << stationPassword() << stationCode;
        // The client derives a token and salt for its Subsonic requests, so they are read back
        // from the ping requests that the fake server recorded.
        for (const FakeRequest &request : m_subsonic.requestsTo(u"ping"_s))
            secrets << request.queryValue(u"t"_s).value_or(QString())
                    << request.queryValue(u"s"_s).value_or(QString());
        secrets << m_jellyfin.issuedTokens();
        secrets << m_station.lastSid() << m_station.lastDid() << m_station.otpToken();
        const QString text = m_log ? m_log->text() : QString();
        QStringList found;
        // An absent query value was added as an empty string, which every text contains. The
        // minimum of four characters keeps such entries, and short ones that could match by
        // chance, from being reported.
        for (const QString &secret : std::as_const(secrets))
            if (secret.size() >= 4 && text.contains(secret))
                found << secret;
        return found;
    }

    // The page's login goes on with a choice among these Plex servers of an
    // account, the first one preselected, none of them reachable.
    Q_INVOKABLE void offerPlexServers(QObject *pageModel, const QStringList &names)
    {
        // The model arrives from QML as a plain QObject; a wrong type casts to null and fails the
        // check below. An empty list is refused as well, because names.first() needs an element.
        auto *page = qobject_cast<ServerLoginPageModel *>(pageModel);
        QVERIFY(page && !names.isEmpty());
        QList<PlexResource> resources;
        for (const QString &name : names) {
            PlexResource resource;
            resource.name = name;
            resource.product = u"Plex Media Server"_s;
            resources << resource;
        }
        // The server and its resources are in place before the state changes, so a view that
        // reacts to the state finds its rows.
        page->controller()->setPendingServer(ServerConfig::create(
            QList{ServerCredential(u"me"_s)}, QStringList{}, MusicServerType::plex, std::nullopt,
            std::nullopt, resources, std::optional<QString>(names.first())));
        page->controller()->setLoginState(LoginState::selectPlexServer);
    }

    Q_INVOKABLE bool logContains(const QString &text) const
    {
        return m_log && m_log->contains(text);
    }

    Q_INVOKABLE QStringList qmlWarnings() const { return m_guard->warnings(); }

    // The inputs and buttons shown under `root` that a screen reader would
    // announce without a name, as the accessibility layer reports them.
    Q_INVOKABLE QStringList unnamedControls(QQuickItem *root) const
    {
        // Controls with other roles, such as sliders, are not examined.
        static const QList<QAccessible::Role> controls = {
            QAccessible::EditableText, QAccessible::Button,      QAccessible::PushButton,
            QAccessible::CheckBox,     QAccessible::RadioButton, QAccessible::ComboBox};
        QStringList unnamed;
        // Walks the item tree with an explicit stack, so the order of the result is not the visual
        // order. A null root gives an empty list.
        QList<QQuickItem *> pending{root};
        while (!pending.isEmpty()) {
            QQuickItem *item = pending.takeLast();
            // A hidden item is dropped together with its whole subtree, because its children are
            // never put on the stack.
            if (!item || !item->isVisible())
                continue;
            pending.append(item->childItems());
            QAccessibleInterface *face = QAccessible::queryAccessibleInterface(item);
            // Items without an accessible interface are skipped. A name made up of blanks counts
            // as missing, and the item is then reported by its object name or, without one, by its
            // class name.
            if (face && controls.contains(face->role()) &&
                face->text(QAccessible::Name).trimmed().isEmpty())
                unnamed << (item->objectName().isEmpty()
                                ? QString::fromLatin1(item->metaObject()->className())
                                : item->objectName());
        }
        return unnamed;
    }

Q_SIGNALS:
    void loginEventsChanged();

private:
    // Runs from both reset() and the destructor, also before anything was set up: the settings are
    // dropped only if loaded, and resetting an empty pointer does nothing. The client is detached
    // before its settings go, and the temporary directory is deleted last, since the storage paths
    // point into it.
    void tearDown()
    {
        AppRuntime::musicServerClient().detachServerSettings();
        AppRuntime::setConnectivity(std::nullopt);
        if (AppSettings::isLoaded())
            AppSettings::resetForTests();
        m_database.reset();
        m_log.reset();
        AppLog::resetForTests();
        m_files.reset();
    }

    FakeSubsonic m_subsonic;
    FakeJellyfin m_jellyfin;
    FakeAudioStation m_station;
    FakeHttpServer m_garbage;
    QmlWarningGuard *m_guard;
    // This and the two pointers below are null until the first reset().
    std::unique_ptr<QTemporaryDir> m_files;
    std::unique_ptr<LibraryTestDatabase> m_database;
    std::unique_ptr<LogCapture> m_log;
    int m_loginEvents = 0;
};

// The harness finds the public slots by name, so renaming one would silently stop it from being
// called.
class LoginRoadSetup : public QObject {
    Q_OBJECT
public:
    // The setup object is constructed before the application object exists, so the environment is
    // ready when the application starts.
    LoginRoadSetup() { TestEnvironment::setUp(); }

public Q_SLOTS:
    void applicationAvailable() { QCoreApplication::setApplicationName(u"velloria"_s); }

    // Called before the QML test file is loaded, so its import of LoginRoad 1.0 finds the
    // singleton. The guard is created first because the world keeps a plain pointer to it.
    void qmlEngineAvailable(QQmlEngine *engine)
    {
        m_guard = std::make_unique<QmlWarningGuard>(*engine);
        m_world = std::make_unique<LoginRoadWorld>(m_guard.get());
        qmlRegisterSingletonInstance("LoginRoad", 1, 0, "World", m_world.get());
    }

    void cleanupTestCase()
    {
        // The world goes before the guard it points to, and while the application object is still
        // alive.
        m_world.reset();
        m_guard.reset();
    }

private:
    std::unique_ptr<QmlWarningGuard> m_guard;
    std::unique_ptr<LoginRoadWorld> m_world;
};

QUICK_TEST_MAIN_WITH_SETUP(tst_loginroad, LoginRoadSetup)

#include "tst_loginroad.moc"
