/*
 * Stands in for a music server connector so that a test can count sign-ins, read back playlist
 * writes and script their results. Of the overrides, only login and ping touch the network: login
 * runs through ping, which falls back to probing the other hosts. The three playlist writes pass
 * through record, which notes the call and may throw, before the scripted answer is returned.
 * installForAllKinds has to run before connectors are built through the factories, or they come
 * from whatever was set earlier.
 */
#pragma once

#include "servers/httpclient.h"
#include "servers/hostprobe.h"
#include "servers/musicserverapi.h"
#include "servers/musicserverclient.h"
#include "servers/mserror.h"
#include "servers/serverauth.h"
#include "servers/serverconfig.h"

#include <QStringList>

// A MusicServerApi of any kind for tests of what lies around the connectors.
// `ping` asks "ping" on the line in use, like the real kinds do, and probes
// the other lines on a connect timeout; everything else answers empty.
// The playlist writes are recorded and answer what the test scripts.
class FakeServerApi : public MusicServerApi {
public:
    using MusicServerApi::MusicServerApi;

    // Counts every call to ping, including the one made by login, so one login raises both
    // counters by one. Failed calls count too.
    int pingCount = 0;
    int loginCount = 0;

    // "create <name>", "update <id> name=<name> add=<ids> remove=<ids>"
    // (each part only when given), "delete <id>", in the order they came.
    QStringList writes;
    // The answers: the new playlist's id (none refuses), update and delete.
    std::optional<QString> createdPlaylistId;
    // False by default, so a test that expects an update or a delete to succeed must set the
    // answer first.
    bool updateAnswer = false;
    bool deleteAnswer = false;
    // "create", "update" or "delete": that call fails with a server error
    // whose text carries a secret, as a logged URL would.
    QString failOn;

    // Makes every kind build FakeServerApi connectors.
    static void installForAllKinds()
    {
        // Walks the enum by number, which relies on its values running from 0 to the count minus
        // one without gaps.
        for (int i = 0; i < enumCount<MusicServerType>(); ++i) {
            const auto kind = MusicServerType(i);
            // The lambda copies kind because the factory is called after this loop step has ended.
            setServerApiFactory(
                kind, [kind](const std::shared_ptr<ServerConfig> &config, HttpClient *client) {
                    return std::make_shared<FakeServerApi>(kind, config, client);
                });
        }
    }

    QCoro::Task<bool> login() override
    {
        ++loginCount;
        co_return co_await ping();
    }

    QCoro::Task<bool> ping() override
    {
        ++pingCount;
        // Holds a reference to this object across the awaits below, so that it survives the
        // request even if the caller drops its own pointer meanwhile.
        auto self = shared_from_this();
        const auto credential = currentCredential();
        HttpRequest request = makeRequest(QStringLiteral("ping"));
        if (credential) {
            request.headers = authHeaders(*credential, serverType());
            request.query = authQueryParams(*credential, serverType());
        }
        request.timeoutMs = MusicServerClient::boundedRequestMs();
        // co_await is not allowed inside a catch handler, so the handler only sets this flag and
        // the probe is awaited after it.
        bool timedOut = false;
        try {
            co_await httpClient()->send(request);
            connected = true;
            co_return true;
        } catch (const HttpError &e) {
            // Only a connect timeout with at least two hosts leads on to the probe. With a single
            // host, or on another kind of error, the exception reaches the caller and connected
            // keeps its value.
            if (e.kind() != HttpErrorKind::connectionTimeout || server()->hosts.size() < 2)
                throw;
            timedOut = true;
        }
        // A probe that yields false makes ping return false; the timeout itself is no longer
        // thrown at this point.
        if (timedOut && co_await probeHosts(self, QStringLiteral("ping"))) {
            connected = true;
            co_return true;
        }
        co_return false;
    }

    QCoro::Task<MusicServerInfo> getServerInfo() override { co_return MusicServerInfo{}; }
    QCoro::Task<QList<Song>> getSongs(int, int, SongQuery) override { co_return QList<Song>{}; }
    QCoro::Task<std::optional<Song>> getSong(QString) override { co_return std::nullopt; }
    QCoro::Task<QList<Album>> getAlbums(int, int, QList<Sort>) override
    {
        co_return QList<Album>{};
    }
    QCoro::Task<std::optional<Album>> getAlbum(QString) override { co_return std::nullopt; }
    QCoro::Task<QList<Artist>> getArtists() override { co_return QList<Artist>{}; }
    QCoro::Task<std::optional<Artist>> getArtist(QString) override { co_return std::nullopt; }
    QCoro::Task<QList<Playlist>> getPlaylists() override { co_return QList<Playlist>{}; }
    QCoro::Task<QList<Song>> getPlaylistSongs(QString) override { co_return QList<Song>{}; }
    QCoro::Task<std::optional<QString>> createPlaylist(QString name) override
    {
        record(QStringLiteral("create"), QStringLiteral("create ") + name);
        co_return createdPlaylistId;
    }
    QCoro::Task<bool> updatePlaylist(QString id, PlaylistChanges changes) override
    {
        // With id 7, name Mix and songs a and b to add, the entry becomes "update 7 name=Mix
        // add=a,b"; the empty remove list leaves no trace.
        QString write = QStringLiteral("update ") + id;
        if (changes.name)
            write += QStringLiteral(" name=") + *changes.name;
        if (!changes.songIdsToAdd.isEmpty())
            write += QStringLiteral(" add=") + changes.songIdsToAdd.join(u',');
        if (!changes.entryIdsToRemove.isEmpty())
            write += QStringLiteral(" remove=") + changes.entryIdsToRemove.join(u',');
        record(QStringLiteral("update"), write);
        co_return updateAnswer;
    }
    QCoro::Task<bool> deletePlaylist(QString id) override
    {
        record(QStringLiteral("delete"), QStringLiteral("delete ") + id);
        co_return deleteAnswer;
    }
    QCoro::Task<QList<Song>> getTopSongs(QString, QString, int) override
    {
        co_return QList<Song>{};
    }
    QCoro::Task<QList<Song>> getSimilarSongs(QString, int) override { co_return QList<Song>{}; }
    QCoro::Task<bool> star(ItemIds) override { co_return false; }
    QCoro::Task<bool> unstar(ItemIds) override { co_return false; }
    QCoro::Task<> scrobble(QString, bool, qint64) override { co_return; }
    QCoro::Task<QList<LyricsInfo>> getLyrics(QString, int, std::optional<QString>,
                                             std::optional<QString>, QString) override
    {
        co_return QList<LyricsInfo>{};
    }
    QString getStreamUrl(const QString &songId, AudioFormat, const std::optional<QString> &,
                         AudioQuality) override
    {
        // Nothing is put between the host URL and the path, so this relies on currentHostUrl
        // ending in a slash.
        return currentHostUrl(*this) + QStringLiteral("stream/") + encodePathSegment(songId);
    }
    QString getCoverUrl(const QString &id, const std::optional<QString> &,
                        const std::optional<QString> &, const std::optional<QString> &,
                        CoverType) override
    {
        return currentHostUrl(*this) + QStringLiteral("cover/") + encodePathSegment(id);
    }

private:
    void record(const QString &call, const QString &write)
    {
        // Appended before the check, so a call that is made to fail is still listed in writes.
        writes.append(write);
        if (call == failOn)
            throw MSError(MSErrorInfo(MSExceptionType::serverError),
                          QStringLiteral("http://127.0.0.1:9/rest?u=me&p=sesame failed"));
    }
};
