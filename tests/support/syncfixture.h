/*
 * Provides a test with a current server backed by an api double, and with a log of background task
 * events. SyncFixture sets up the process-wide settings, connectivity and server client and undoes
 * that when destroyed, so one should live at a time. TaskEventLog listens from its construction
 * on, so it has to exist before the work it observes begins. Reading the log runs the event loop
 * until the posted events have arrived.
 */
#pragma once

#include "core/appruntime.h"
#include "core/appsettings.h"
#include "core/events.h"
#include "libraryapidouble.h"
#include "librarytestdatabase.h"
#include "servers/musicserverclient.h"
#include "servers/musicserversettings.h"
#include "servers/serverruntime.h"

#include <QStringList>
#include <QtTest>

// Every BackgroundTaskEvent as "type running text", in posting order.
class TaskEventLog : public QObject {
public:
    TaskEventLog()
    {
        m_subscription = AppRuntime::eventBus().listen<BackgroundTaskEvent>(
            this, [this](const BackgroundTaskEvent &e) {
                // A type named T gives "T on" while running, "T off" when not, and "T on 3" when
                // the event carries the text 3.
                m_events << enumName(e.type) +
                                (e.running ? QStringLiteral(" on") : QStringLiteral(" off")) +
                                (e.text ? QStringLiteral(" ") + *e.text : QString());
            });
    }

    // Waits until the bus has delivered everything posted so far.
    QStringList events()
    {
        // A type local to this function, so no other listener receives it. It is posted last, and
        // its arrival shows that the earlier events have been delivered.
        struct Marker : AppEvent {};
        bool seen = false;
        auto marker =
            AppRuntime::eventBus().listen<Marker>(this, [&seen](const Marker &) { seen = true; });
        AppRuntime::eventBus().post(Marker{});
        QElapsedTimer waited;
        waited.start();
        // Gives up after 5 seconds and then returns what has arrived.
        while (!seen && waited.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // The listener refers to the local `seen`, so it must be gone before this function
        // returns.
        marker.cancel();
        return m_events;
    }

    // The events of one type, in order.
    QStringList of(const QString &type)
    {
        QStringList picked;
        for (const QString &event : events())
            if (event.startsWith(type + u' '))
                picked << event;
        return picked;
    }

private:
    QStringList m_events;
    Subscription m_subscription;
};

// A fresh database, fresh settings and one current server whose api is a
// LibraryApiDouble, for as long as the object lives.
class SyncFixture {
public:
    explicit SyncFixture(MusicServerType kind = MusicServerType::subsonic)
    {
        // The doubles go in before the client is attached below, so that the connector for this
        // server is a double.
        LibraryApiDouble::installForAllKinds();
        AppSettings::useFreshDefaultsForTests();
        AppRuntime::setConnectivity(ConnectivityType::ethernet);
        config = ServerConfig::create(
            QList<ServerCredential>{ServerCredential(QStringLiteral("me"), QStringLiteral("pw"))},
            QStringList{QStringLiteral("http://127.0.0.1:9/")}, kind);
        AppSettings::musicServer().addServerConfig(config, true);
        AppRuntime::musicServerClient().attachServerSettings(AppSettings::musicServer());
    }
    ~SyncFixture()
    {
        // The client lets go of the settings before they are reset.
        AppRuntime::musicServerClient().detachServerSettings();
        AppRuntime::setConnectivity(std::nullopt);
        AppSettings::resetForTests();
    }

    LibraryApiDouble &api() { return LibraryApiDouble::of(config); }

    // As a member it is built before the constructor's body and destroyed after the destructor's,
    // so the database is there during the whole setup and teardown.
    LibraryTestDatabase db;
    std::shared_ptr<ServerConfig> config;
};
