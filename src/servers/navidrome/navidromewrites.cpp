// The operations of NavidromeApi that change the server, and the media URLs.

#include "navidromeapi.h"

#include "core/utils.h"
#include "servers/navidrome/navidromereplies.h"
#include "servers/subsonic/subsonicrest.h"

#include <QJsonArray>

using namespace Qt::StringLiterals;
using namespace NavidromeReplies;

namespace {

// Each id that is set goes under its own key, and several may be sent at once: a song a and an
// album b give id=a and albumId=b. With none set the list is empty.
QueryParams starringParams(const ItemIds &ids)
{
    QueryParams params;
    if (ids.songId)
        params.append({u"id"_s, *ids.songId});
    if (ids.albumId)
        params.append({u"albumId"_s, *ids.albumId});
    if (ids.artistId)
        params.append({u"artistId"_s, *ids.artistId});
    return params;
}

// Entries are removed by their place in the list: the sync keeps each entry's
// position counted from 0, the server counts from 1.
QString removalQuery(const QStringList &entries)
{
    // The positions "0" and "4" become id=1&id=5. The result holds only digits and separators, so
    // it can be put in a URL without encoding.
    QStringList parts;
    for (const QString &entry : entries) {
        bool ok = false;
        const qint64 position = entry.toLongLong(&ok);
        // Catches texts that are no number, numbers too large for qint64, and negative ones. One
        // bad entry throws before any request is sent, so nothing is removed halfway.
        if (!ok || position < 0)
            throw MSError(MSErrorInfo(MSExceptionType::missingParameter),
                          u"Not a playlist position: "_s + entry);
        parts.append(u"id="_s + QString::number(position + 1));
    }
    return parts.join(u'&');
}

} // namespace

// Arguments are taken by value, here and in the coroutines below, because the caller's objects may
// be gone by the time the coroutine resumes. The new playlist starts out private and without a
// comment.
QCoro::Task<std::optional<QString>> NavidromeApi::createPlaylist(QString name)
{
    const QJsonObject body = {
        {u"name"_s, name}, {u"comment"_s, QJsonValue::Null}, {u"public"_s, false}};
    const HttpResponse response = co_await nativeJson(u"api/playlist"_s, u"POST"_s, body);
    // A reply that is not an object decodes to an empty one here, so it ends as none, like a
    // missing id, and does not throw.
    const QJsonValue id = replyJson(response).toObject().value(u"id"_s);
    co_return id.isString() ? std::optional(id.toString()) : std::nullopt;
}

// Sends exactly one request, chosen in this order: additions, then removals, then a change of
// name. Removals therefore also take precedence over a rename in the same call, and a call with no
// changes at all still sends the PUT, with a null name.
QCoro::Task<bool> NavidromeApi::updatePlaylist(QString playlistId, PlaylistChanges changes)
{
    const QString path = u"api/playlist/"_s + encodePathSegment(playlistId);
    HttpResponse response;
    if (!changes.songIdsToAdd.isEmpty()) {
        // One request of the kind per call: a rename or removals asked for
        // together with additions are not sent.
        const QJsonObject body = {{u"ids"_s, QJsonArray::fromStringList(changes.songIdsToAdd)}};
        response = co_await nativeJson(path + u"/tracks"_s, u"POST"_s, body);
    } else if (changes.entryIdsToRemove.isEmpty()) {
        const QJsonObject body = {
            {u"name"_s, changes.name ? QJsonValue(*changes.name) : QJsonValue(QJsonValue::Null)},
            {u"comment"_s, QJsonValue::Null},
            {u"public"_s, QJsonValue::Null}};
        response = co_await nativeJson(path, u"PUT"_s, body);
    } else {
        const QString query = removalQuery(changes.entryIdsToRemove);
        // The ids are already part of the path, so the parameter list stays empty.
        response = co_await native(path + u"/tracks?"_s + query, QueryParams(), u"DELETE"_s);
    }
    // Only 200 counts as success; another status that did not throw gives false.
    co_return response.statusCode == 200;
}

QCoro::Task<bool> NavidromeApi::deletePlaylist(QString playlistId)
{
    // The id is encoded as one path segment, so a slash in it cannot change which address the
    // DELETE goes to.
    const HttpResponse response = co_await native(
        u"api/playlist/"_s + encodePathSegment(playlistId), QueryParams(), u"DELETE"_s);
    co_return response.statusCode == 200;
}

QCoro::Task<bool> NavidromeApi::star(ItemIds ids)
{
    const QueryParams params = starringParams(ids);
    // The reply is not examined. A failure leaves as an exception from this await, so reaching the
    // next line is what makes the answer true.
    co_await rest(u"star"_s, params);
    co_return true;
}

QCoro::Task<bool> NavidromeApi::unstar(ItemIds ids)
{
    // Uses the same parameters as star, so the same ids undo what star did.
    const QueryParams params = starringParams(ids);
    co_await rest(u"unstar"_s, params);
    co_return true;
}

QCoro::Task<bool> NavidromeApi::setRating(int rating, ItemIds ids)
{
    // Unlike starring, a rating goes to one item: the song if set, else the album, else the
    // artist. With none of them the id is sent empty.
    const QString id = ids.songId.value_or(ids.albumId.value_or(ids.artistId.value_or(QString())));
    const QueryParams params = {{u"id"_s, id}, {u"rating"_s, QString::number(rating)}};
    const std::pair<int, QJsonObject> reply = co_await restWithStatus(u"setRating"_s, params);
    co_return reply.first == 200;
}

QCoro::Task<> NavidromeApi::scrobble(QString songId, bool submission, qint64 timeMs)
{
    // Every report is a finished play.
    Q_UNUSED(submission);
    // The time is passed on in milliseconds, unchanged, as a decimal text.
    const QueryParams params = {
        {u"id"_s, songId}, {u"submission"_s, u"true"_s}, {u"time"_s, QString::number(timeMs)}};
    co_await rest(u"scrobble"_s, params);
}

// Only builds the address and sends nothing. The signature is part of the query, so the finished
// URL carries account data and should be kept out of logs, as the interceptor does with its own
// requests.
QString NavidromeApi::getStreamUrl(const QString &songId, AudioFormat format,
                                   const std::optional<QString> &mediaSourceId,
                                   AudioQuality quality)
{
    Q_UNUSED(mediaSourceId);
    QueryParams query = restSignature();
    query.append(subsonicStreamParams(songId, format, quality));
    return subsonicRestUrl(*this, u"stream"_s, query);
}

QString NavidromeApi::getCoverUrl(const QString &id, const std::optional<QString> &title,
                                  const std::optional<QString> &artist,
                                  const std::optional<QString> &coverArtId, CoverType type)
{
    // This server files every cover under the item's own id.
    Q_UNUSED(title);
    Q_UNUSED(artist);
    Q_UNUSED(coverArtId);
    Q_UNUSED(type);
    // Without an id there is no cover to ask for, and the empty text tells the caller so. The test
    // comes first, so no signed URL is built for a blank id.
    if (isBlank(id))
        return QString();
    QueryParams query = restSignature();
    // The size is the same for each cover type, since `type` is not used.
    query.append({{u"id"_s, id}, {u"size"_s, u"600"_s}});
    return subsonicRestUrl(*this, u"getCoverArt"_s, query);
}
