/*
 * Sets up two sources of lyrics for one playing song, so a test can steer which one answers and
 * when. The constructor stores the song, sets the answers of both servers, starts the engine if
 * needed and fills its queue. After that a test may call useCustom() to point the settings at the
 * custom service, or holdServerLyrics() and later release() to keep the server's answer pending.
 * The player manager is borrowed and must outlive this object.
 */
#pragma once

#include "currentsubsonic.h"
#include "data/songqueries.h"
#include "fakehttpserver.h"
#include "playback/playermanager.h"
#include "playback/playqueuemanager.h"
#include "taskrunner.h"

#include <QString>

#include <future>
#include <memory>

// The lyric search dialog's world: a Subsonic server on loopback as the
// current server, a custom lyric service beside it, the song "s7" in the
// library and a started engine whose queue plays it (then "s8").
class LyricSearchWorld {
public:
    explicit LyricSearchWorld(PlayerManager &manager) : m_manager(manager)
    {
        Song stored;
        stored.id = QStringLiteral("s7");
        stored.title = QStringLiteral("Harbour Lights");
        stored.artists = {QStringLiteral("Mira Vale")};
        stored.album = QStringLiteral("Coastline");
        stored.duration = 211;
        runTask(saveLibrarySong(LibrarySong(stored)));
        subsonic.serveSong(QStringLiteral("s7"), QStringLiteral("Harbour Lights"));
        subsonic.serveLyrics(QStringLiteral("[00:01.00]Lights on the water"));
        custom.route(QStringLiteral("GET"), QStringLiteral("/lyrics"), FakeResponse::json("[]"));
        // A manager may already have been started by an earlier world, so it is initialised only
        // once.
        if (!manager.initialized())
            runTask(manager.initPlayerManager());
        QList<QueueItem> items;
        for (const char *id : {"s7", "s8"}) {
            QueueItemData d;
            d.id = QString::fromLatin1(id);
            // The queue says "Harbour Lights (live)" by "Mira Vale/Ann" where the library row says
            // "Harbour Lights" by "Mira Vale", so a check can tell which of the two a text came
            // from.
            d.title = QStringLiteral("Harbour Lights (live)");
            d.artist = QStringLiteral("Mira Vale/Ann");
            d.album = QStringLiteral("Coastline");
            items << QueueItem(std::move(d));
        }
        manager.queueManager().setState(
            QueueState(items, 0, {}, QStringLiteral("test"), PlayMode::all));
    }
    ~LyricSearchWorld()
    {
        // Lets a lyric handler that is still waiting finish before the queue is cleared and the
        // servers are destroyed.
        release();
        m_manager.queueManager().setState(std::nullopt);
    }

    // Turns the custom lyric service on, answering `body` (JSON).
    void useCustom(bool preferServer, const QByteArray &body = "[]")
    {
        // These settings are process-wide and stay as set here after this object is gone.
        AppSettings::customApi().lyricUrl = custom.url(QStringLiteral("/lyrics")).toString();
        AppSettings::customApi().preferServerApi = preferServer;
        custom.route(QStringLiteral("GET"), QStringLiteral("/lyrics"), FakeResponse::json(body));
    }

    // The server's lyric answer waits until release().
    void holdServerLyrics()
    {
        m_promise = std::make_unique<std::promise<void>>();
        // Shared because the handler is copied and may run for several requests, all waiting on
        // the same promise; a plain future can be neither copied nor waited on by many.
        std::shared_future<void> released = m_promise->get_future().share();
        subsonic.fake.server().route(
            QStringLiteral("GET"), QStringLiteral("/rest/getLyrics"),
            [released](const FakeRequest &) {
                // Blocks the thread the handler runs on. Once released, the future stays ready, so
                // later requests get the "held" text at once and not the lyrics set in the
                // constructor.
                released.wait();
                return FakeResponse::xml(
                    "<subsonic-response xmlns=\"http://subsonic.org/restapi\" status=\"ok\" "
                    "version=\"1.15.0\"><lyrics>[00:01.00]held</lyrics></subsonic-response>");
            });
    }
    void release()
    {
        // Dropping the promise after use makes a second call do nothing, as when the destructor
        // follows a test's own release(); setting the value twice would throw.
        if (m_promise) {
            m_promise->set_value();
            m_promise.reset();
        }
    }

    int serverLyricRequests() const
    {
        return int(subsonic.fake.requestsTo(QStringLiteral("getLyrics")).size());
    }
    QList<FakeRequest> customRequests() const
    {
        return custom.requestsTo(QStringLiteral("/lyrics"));
    }

    CurrentSubsonic subsonic;
    FakeHttpServer custom;

private:
    PlayerManager &m_manager;
    std::unique_ptr<std::promise<void>> m_promise;
};
