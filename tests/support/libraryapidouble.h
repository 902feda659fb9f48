#pragma once

#include "fakeserverapi.h"

#include <QCoroTimer>
#include <QHash>
#include <QSet>
#include <QTimer>

#include <stdexcept>

// A server whose library lives in memory: pages are cut from the lists, every
// request is recorded and answers on a later turn of the loop (so the sync's
// steps really interleave), and any request can be made to fail.
class LibraryApiDouble : public FakeServerApi {
public:
    using FakeServerApi::FakeServerApi;

    QList<Song> songs;
    QList<Album> albums;
    QList<Artist> artists;
    QList<Playlist> playlists;
    QHash<QString, QList<Song>> playlistSongs;
    // The server's count; the number of songs when none.
    std::optional<int> reportedCount;
    bool reportsScanStatus = true;
    int scansLeft = 0;
    // While set, status reads wait: a sync stays in progress.
    bool holdStatus = false;

    // Rows the server sends without an id, by the id they have here: left out
    // of their pages as a connector leaves such rows out.
    QSet<QString> withoutId;

    // Requests that fail: "songs@2500" (the song page starting there),
    // "albums@500", "artists", "playlists", "playlist:<id>", "status", "scrobble".
    QSet<QString> failing;
    QStringList requests;
    // Requests asked and not yet answered, now and at the most.
    int inFlight = 0;
    int mostInFlight = 0;
    QList<qint64> scrobbleTimes;

    static LibraryApiDouble &of(const std::shared_ptr<ServerConfig> &config)
    {
        return static_cast<LibraryApiDouble &>(*config->api);
    }

    static void installForAllKinds()
    {
        for (int i = 0; i < enumCount<MusicServerType>(); ++i) {
            const auto kind = MusicServerType(i);
            setServerApiFactory(
                kind, [kind](const std::shared_ptr<ServerConfig> &config, HttpClient *client) {
                    return std::make_shared<LibraryApiDouble>(kind, config, client);
                });
        }
    }

    int count(const QString &prefix) const
    {
        int n = 0;
        for (const QString &request : requests)
            n += request.startsWith(prefix) ? 1 : 0;
        return n;
    }

    QCoro::Task<MusicServerInfo> getServerInfo() override
    {
        auto self = shared_from_this();
        co_await answerLater(QStringLiteral("status"), QStringLiteral("status"));
        while (holdStatus)
            co_await QCoro::sleepFor(std::chrono::milliseconds(5));
        MusicServerInfo info;
        if (reportsScanStatus) {
            ScanStatus status;
            status.scanning = scansLeft > 0;
            if (scansLeft > 0)
                --scansLeft;
            status.count = reportedCount.value_or(int(songs.size()));
            info.scanStatus = status;
        }
        server()->info = info;
        co_return info;
    }

    QCoro::Task<QList<Song>> getSongs(int end, int start, SongQuery query) override
    {
        auto self = shared_from_this();
        co_await answerLater(QStringLiteral("getSongs ") + QString::number(start) + u'-' +
                                 QString::number(end) + u' ' + enumName(query.sort),
                             QStringLiteral("songs@") + QString::number(start));
        co_return identified(songs.mid(start, end - start), ListedRecord::song);
    }

    QCoro::Task<QList<Album>> getAlbums(int start, int end, QList<Sort> orders) override
    {
        auto self = shared_from_this();
        co_await answerLater(QStringLiteral("getAlbums ") + QString::number(start) + u'-' +
                                 QString::number(end) + u' ' + enumName(orders.value(0)),
                             QStringLiteral("albums@") + QString::number(start));
        co_return identified(albums.mid(start, end - start), ListedRecord::album);
    }

    QCoro::Task<QList<Artist>> getArtists() override
    {
        auto self = shared_from_this();
        co_await answerLater(QStringLiteral("getArtists"), QStringLiteral("artists"));
        // A copy: g++ 12 moves a member named alone in co_return, emptying it.
        co_return QList<Artist>(artists);
    }

    QCoro::Task<QList<Playlist>> getPlaylists() override
    {
        auto self = shared_from_this();
        co_await answerLater(QStringLiteral("getPlaylists"), QStringLiteral("playlists"));
        co_return QList<Playlist>(playlists);
    }

    QCoro::Task<QList<Song>> getPlaylistSongs(QString id) override
    {
        auto self = shared_from_this();
        co_await answerLater(QStringLiteral("getPlaylistSongs ") + id,
                             QStringLiteral("playlist:") + id);
        co_return playlistSongs.value(id);
    }

    QCoro::Task<> scrobble(QString songId, bool, qint64 timeMs) override
    {
        auto self = shared_from_this();
        scrobbleTimes << timeMs;
        co_await answerLater(QStringLiteral("scrobble ") + songId, QStringLiteral("scrobble"));
    }

private:
    template <typename T> QList<T> identified(const QList<T> &rows, ListedRecord record) const
    {
        QList<T> kept;
        for (const T &row : rows) {
            if (withoutId.contains(row.id))
                skipRow(record, QStringLiteral("id"));
            else
                kept.append(row);
        }
        return kept;
    }

    QCoro::Task<> answerLater(QString request, QString failureKey)
    {
        requests << request;
        mostInFlight = std::max(mostInFlight, ++inFlight);
        QTimer timer;
        timer.setSingleShot(true);
        timer.start(0);
        co_await timer;
        --inFlight;
        if (failing.contains(failureKey))
            throw std::runtime_error(
                QString(QStringLiteral("server refused ") + failureKey).toStdString());
    }
};
