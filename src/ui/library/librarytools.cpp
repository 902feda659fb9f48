/*
 * Turns artist and song ids into the query ids, song lists and route locations the library tools
 * work with. The artist query goes through artistToolsQueryId, so both follow one id rule.
 */
#include "librarytools.h"

#include "artistdetailmodel.h"
#include "data/songqueries.h"
#include "ui/shell/routetable.h"

using namespace Qt::StringLiterals;

QString artistToolsQueryId(const QString &artistId, MusicServerType server)
{
    return ArtistDetailModel::queryIdOf(artistId, server);
}

QCoro::Task<QList<LibrarySong>> artistSongsForTools(LibraryArtist artist, MusicServerType server)
{
    co_return co_await getArtistSongs(artistToolsQueryId(artist.id, server));
}

QString songInfoLocation(const QString &songId)
{
    return buildLocation(u"/song_info"_s, {{u"id"_s, songId}});
}

QString duplicateDetailLocation(const QStringList &songIds)
{
    // The ids go in as one value: "a" and "b" give "a,b".
    return buildLocation(u"/duplicate_detail"_s, {{u"songIds"_s, songIds.join(u',')}});
}

QStringList nonEmptyIds(const QStringList &ids)
{
    QStringList kept;
    for (const QString &id : ids)
        if (!id.isEmpty())
            kept << id;
    return kept;
}
