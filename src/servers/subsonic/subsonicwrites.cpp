// The operations of SubsonicApi that change the server, and the media URLs.

#include "subsonicapi.h"

#include "core/utils.h"
#include "servers/subsonic/subsonicmapping.h"
#include "servers/subsonic/subsonicrest.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// Playlist edits go in groups of this many songs per request.
constexpr qsizetype editBatch = 20;

// Removal positions, highest first and each once. The server reads every
// request's positions against the playlist as the earlier requests left it:
// removing from the end keeps the lower positions of later requests in place,
// and a position named twice would otherwise hit a second, innocent entry.
QStringList removalOrder(const QStringList &positions)
{
    QList<std::pair<qint64, QString>> numbered;
    QStringList others;
    for (const QString &position : positions) {
        bool ok = false;
        const qint64 value = position.toLongLong(&ok);
        if (ok)
            numbered.append({value, position});
        else if (!others.contains(position))
            others.append(position);
    }
    std::sort(numbered.begin(), numbered.end(),
              [](const auto &a, const auto &b) { return a.first > b.first; });
    QStringList ordered;
    std::optional<qint64> previous;
    for (const auto &[value, text] : numbered) {
        if (previous == value)
            continue;
        previous = value;
        ordered.append(text);
    }
    return ordered + others;
}

} // namespace

QCoro::Task<std::optional<QString>> SubsonicApi::createPlaylist(QString name)
{
    const QueryParams params = {{u"name"_s, name}};
    const SubsonicResponse reply = envelopeOf(co_await call(u"createPlaylist"_s, params));
    if (!reply.payload)
        co_return std::nullopt;
    co_return reply.payload->attribute(u"id"_s);
}

QCoro::Task<bool> SubsonicApi::updatePlaylist(QString playlistId, PlaylistChanges changes)
{
    const QueryParams auth = signature();
    QueryParams base = {{u"playlistId"_s, playlistId}};
    if (changes.name)
        base.append({u"name"_s, *changes.name});

    QStringList toAdd = changes.songIdsToAdd;
    QStringList toRemove = removalOrder(changes.entryIdsToRemove);
    if (toAdd.isEmpty() && toRemove.isEmpty()) {
        if (changes.name)
            co_await call(u"updatePlaylist"_s, base, auth);
        co_return true;
    }
    // Additions first, then removals; the new name travels with every request.
    while (!toAdd.isEmpty() || !toRemove.isEmpty()) {
        QStringList &list = toAdd.isEmpty() ? toRemove : toAdd;
        const QString key = toAdd.isEmpty() ? u"songIndexToRemove"_s : u"songIdToAdd"_s;
        QueryParams params;
        for (const QString &value : list.first(qMin(editBatch, list.size())))
            params.append({key, value});
        list.remove(0, qMin(editBatch, list.size()));
        params.append(base);
        co_await call(u"updatePlaylist"_s, params, auth);
    }
    co_return true;
}

QCoro::Task<bool> SubsonicApi::deletePlaylist(QString playlistId)
{
    const QueryParams params = {{u"id"_s, playlistId}};
    co_await call(u"deletePlaylist"_s, params);
    co_return true;
}

QCoro::Task<> SubsonicApi::sendStarring(QString method, ItemIds ids)
{
    QueryParams params;
    if (ids.songId)
        params.append({u"id"_s, *ids.songId});
    if (ids.albumId)
        params.append({u"albumId"_s, *ids.albumId});
    if (ids.artistId)
        params.append({u"artistId"_s, *ids.artistId});
    co_await call(method, params);
}

QCoro::Task<bool> SubsonicApi::star(ItemIds ids)
{
    co_await sendStarring(u"star"_s, ids);
    co_return true;
}

QCoro::Task<bool> SubsonicApi::unstar(ItemIds ids)
{
    co_await sendStarring(u"unstar"_s, ids);
    co_return true;
}

QCoro::Task<bool> SubsonicApi::setRating(int rating, ItemIds ids)
{
    const std::optional<QString> id = ids.songId    ? ids.songId
                                      : ids.albumId ? ids.albumId
                                                    : ids.artistId;
    if (!id)
        throw std::invalid_argument("setRating needs a song, album or artist id");
    const QueryParams params = {{u"id"_s, *id}, {u"rating"_s, QString::number(rating)}};
    co_await call(u"setRating"_s, params);
    co_return true;
}

QCoro::Task<> SubsonicApi::scrobble(QString songId, bool submission, qint64 timeMs)
{
    const QueryParams params = {{u"id"_s, songId},
                                {u"submission"_s, submission ? u"true"_s : u"false"_s},
                                {u"time"_s, QString::number(timeMs)}};
    co_await call(u"scrobble"_s, params);
}

QString SubsonicApi::mediaUrl(const QString &method, const QueryParams &params) const
{
    QueryParams query = signature();
    query.append(params);
    return subsonicRestUrl(*this, method, query);
}

QString SubsonicApi::getStreamUrl(const QString &songId, AudioFormat format,
                                  const std::optional<QString> &mediaSourceId, AudioQuality quality)
{
    Q_UNUSED(mediaSourceId);
    return mediaUrl(u"stream"_s, subsonicStreamParams(songId, format, quality));
}

QString SubsonicApi::getCoverUrl(const QString &id, const std::optional<QString> &title,
                                 const std::optional<QString> &artist,
                                 const std::optional<QString> &coverArtId, CoverType type)
{
    // Covers are asked for by the item's own id; the server files artist and
    // album covers under prefixed ids.
    Q_UNUSED(title);
    Q_UNUSED(artist);
    Q_UNUSED(coverArtId);
    // Without an id there is no cover to ask for ("al-" is answered with an error).
    if (isBlank(id))
        return QString();
    QString coverId = id;
    if (type == CoverType::artist)
        coverId = u"ar-"_s + id;
    else if (type == CoverType::album)
        coverId = u"al-"_s + id;
    return mediaUrl(u"getCoverArt"_s, {{u"id"_s, coverId}, {u"size"_s, u"600"_s}});
}
