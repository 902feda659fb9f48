/*
 * Picks an artist's popular songs in two steps: the server's ranking matched against the library,
 * then the library's own songs of that artist. Being offline, an exception from getTopSongs, an
 * empty ranking and a ranking with no match in the library all lead on to the second step.
 */
#include "artisthotsongs.h"

#include "core/logging.h"
#include "data/songqueries.h"
#include "servers/musicserverapi.h"
#include "servers/serverconnectionstate.h"

#include <QSet>

using namespace Qt::StringLiterals;

QCoro::Task<QList<LibrarySong>> artistHotSongs(QString artistIds, QString artistNames,
                                               bool fromServer)
{
    if (fromServer && isOnline()) {
        if (const std::shared_ptr<MusicServerApi> api = currentServerApi()) {
            // A server without top songs (or one that fails) leaves the library's.
            QList<Song> top;
            try {
                top = co_await api->getTopSongs(artistIds, artistNames, 30);
            } catch (const std::exception &error) {
                logWarning(u"获取热门歌曲失败："_s + QString::fromUtf8(error.what()));
            }
            if (!top.isEmpty()) {
                QStringList ids;
                for (const Song &song : top)
                    ids << song.id;
                const QList<LibrarySong> found = co_await getLibrarySongsByIds(ids);
                // In the server's order, which is the popularity.
                QHash<QString, LibrarySong> byId;
                for (const LibrarySong &song : found)
                    byId.insert(song.id, song);
                // Ids the library lacks are skipped: a ranking of c, a, b with only a and c in the
                // library gives c, a.
                QList<LibrarySong> ordered;
                for (const QString &id : ids)
                    if (const auto it = byId.constFind(id); it != byId.cend())
                        ordered << *it;
                if (!ordered.isEmpty())
                    co_return ordered;
            }
        }
    }
    // A song of several artists lists the first one's songs.
    const QString first = artistIds.section(u'/', 0, 0);
    // Ids "12/34" give "12"; empty ids end here with an empty list and no query.
    if (first.isEmpty())
        co_return QList<LibrarySong>();
    co_return co_await getArtistSongs(first);
}
