#pragma once

#include "servers/serverruntime.h"
#include "librarytestdatabase.h"
#include "loopbackregistry.h"
#include "core/appruntime.h"
#include "core/appsettings.h"
#include "data/songqueries.h"
#include "fakehttpserver.h"
#include "fakeserverapi.h"
#include "playback/mpvplayer.h"
#include "playback/queueitem.h"
#include "servers/musicserverclient.h"
#include "servers/musicserversettings.h"
#include "storage/storagepaths.h"

#include <QFile>
#include <QHash>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <mutex>

// A sine tone made by sox in the given format ("wav", "flac", ...): 8 kHz
// mono keeps the files small. Made once per process and kind.
inline QByteArray toneBytes(const QString &format, double seconds, int frequency = 440,
                            double volume = 0.5)
{
    static QTemporaryDir folder;
    static QHash<QString, QByteArray> made;
    const QString name =
        format + QStringLiteral("-%1-%2-%3").arg(seconds).arg(frequency).arg(volume);
    if (const auto found = made.constFind(name); found != made.cend())
        return found.value();
    const QString path = folder.filePath(name + QLatin1Char('.') + format);
    QProcess sox;
    sox.start(QStringLiteral("sox"),
              {QStringLiteral("-n"), QStringLiteral("-r"), QStringLiteral("8000"),
               QStringLiteral("-c"), QStringLiteral("1"), path, QStringLiteral("synth"),
               QString::number(seconds), QStringLiteral("sine"), QString::number(frequency),
               QStringLiteral("vol"), QString::number(volume)});
    if (!sox.waitForFinished(30000) || sox.exitCode() != 0)
        qFatal("sox could not make a tone");
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("the tone sox made cannot be read");
    return made[name] = file.readAll();
}

// The options every test player runs with: no sound device, and as fast as
// the files decode (`timed` keeps the pace of real time where a test needs
// the queue to keep up with playback).
inline MpvPlayer::Options testPlayerOptions(bool timed = false)
{
    return {{"ao", "null"}, {"ao-null-untimed", timed ? "no" : "yes"}};
}

// What a song needs around it to play as in the app: a library row with its
// local state, a current server on a loopback fake that streams it, and the
// audio cache in a temporary folder. Songs are served as added; a failing
// song answers 500.
class PlaybackWorld {
public:
    PlaybackWorld()
    {
        AppSettings::useFreshDefaultsForTests();
        // The stream keeps the song's own format, so the cache file its suffix.
        AppSettings::transform().wifiOnlineAudioQuality = AudioQuality::origin;
        AppSettings::playMode().loopMode = false;
        AppRuntime::setConnectivity(ConnectivityType::ethernet);
        StoragePaths::setCacheRoot(m_files.filePath(QStringLiteral("cache")));
        StoragePaths::setMusicDir(m_files.filePath(QStringLiteral("music")));

        m_registry = attachLoopbackServer(m_server.baseUrl(), MusicServerType::subsonic);

        auto songs = m_songs;
        m_server.route(QStringLiteral("GET"), QStringLiteral("/stream/*"),
                       [songs](const FakeRequest &request) {
                           const QString id = request.path.section(QLatin1Char('/'), -1);
                           std::lock_guard lock(songs->mutex);
                           if (songs->failing.contains(id) || !songs->bytes.contains(id))
                               return FakeResponse::text("server error", 500);
                           return FakeResponse::bytes(songs->bytes.value(id),
                                                      songs->contentType.value(id));
                       });
    }
    ~PlaybackWorld()
    {
        AppRuntime::musicServerClient().detachServerSettings();
        AppSettings::resetForTests();
    }
    PlaybackWorld(const PlaybackWorld &) = delete;
    PlaybackWorld &operator=(const PlaybackWorld &) = delete;

    // A song of the library whose stream is `bytes`; `suffix` names its format.
    QueueItem addSong(const QString &id, const QString &suffix, const QByteArray &bytes,
                      int durationSeconds, bool failing = false, double trackGain = 0.0)
    {
        {
            std::lock_guard lock(m_songs->mutex);
            m_songs->bytes.insert(id, bytes);
            m_songs->contentType.insert(id, "audio/" + suffix.toLatin1());
            if (failing)
                m_songs->failing.insert(id);
        }
        Song song;
        song.id = id;
        song.title = QStringLiteral("Song ") + id;
        song.album = QStringLiteral("Album");
        song.albumId = QStringLiteral("al");
        song.artists = {QStringLiteral("Artist")};
        song.artistIds = {QStringLiteral("ar")};
        song.type = QStringLiteral("music");
        song.suffix = suffix;
        song.duration = durationSeconds;
        song.size = bytes.size();
        song.trackGain = trackGain;
        LibrarySong library(song);
        library.localSong = LocalSong(id);
        awaitTask(saveLibrarySong(library));
        return queueItemFromSong(library);
    }
    // A tone of `seconds` as a song.
    QueueItem addTone(const QString &id, const QString &suffix, double seconds,
                      bool failing = false)
    {
        return addSong(id, suffix, toneBytes(suffix, seconds), int(seconds + 0.5), failing);
    }

    FakeHttpServer &server() { return m_server; }
    LibraryTestDatabase &database() { return m_database; }
    QString cacheFile(const QString &name) const
    {
        return StoragePaths::audioCacheDir() + QLatin1Char('/') + name;
    }

private:
    struct Songs {
        std::mutex mutex;
        QHash<QString, QByteArray> bytes;
        QHash<QString, QByteArray> contentType;
        QSet<QString> failing;
    };
    LibraryTestDatabase m_database;
    QTemporaryDir m_files;
    FakeHttpServer m_server;
    std::unique_ptr<MusicServerSettings> m_registry;
    std::shared_ptr<Songs> m_songs = std::make_shared<Songs>();
};
