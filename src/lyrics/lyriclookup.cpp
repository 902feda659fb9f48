/*
 * Finds a song's lyric through the media server or the custom lyric service, and stores and
 * reports the lyric a user picks. The automatic path checks the current item, searches, bounds the
 * text, saves it and then splits it into main text and translation. The functions are coroutines,
 * so the current item or its lyric can change at each wait, and the automatic path checks both
 * again before writing. An empty list from one source is what sends the search on to the other.
 */
#include "lyriclookup.h"

#include "core/appruntime.h"
#include "core/appsettings.h"
#include "core/events.h"
#include "core/jsontext.h"
#include "core/localization.h"
#include "core/logging.h"
#include "core/masking.h"
#include "core/offloop.h"
#include "data/localsongqueries.h"
#include "data/songqueries.h"
#include "data/songrecords.h"
#include "lyricstext/lrctext.h"
#include "lyricstext/lyricbounds.h"
#include "servers/httpclient.h"
#include "servers/musicserverapi.h"
#include "servers/requestlog.h"
#include "servers/serverconnectionstate.h"
#include "servers/songrefresh.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace Qt::StringLiterals;

namespace {

// Only the first entry decides, because the automatic lookup takes its lyric from there.
bool hasLyric(const QList<LyricsInfo> &list)
{
    return !list.isEmpty() && !isBlank(list.first().lyric);
}

// Error texts can carry the service's address and its tokens.
QString failureText(const std::exception &error)
{
    return maskSecrets(QString::fromUtf8(error.what()));
}

void setAuthorization(HttpRequest &request, const std::optional<QString> &authentication)
{
    if (!isBlank(authentication))
        setHeader(request.headers, u"Authorization"_s, *authentication);
}

// Every element an object of texts, or the answer is not one we read.
std::optional<QList<LyricsInfo>> lyricsFromJson(const QByteArray &body,
                                                const std::optional<QString> &path)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return std::nullopt;
    QList<LyricsInfo> found;
    for (const QJsonValue &element : document.array()) {
        // One unreadable element rejects the whole answer, which the caller turns into an empty
        // list.
        if (!element.isObject())
            return std::nullopt;
        const QJsonObject entry = element.toObject();
        const QJsonValue title = entry.value(u"title"_s);
        const QJsonValue artist = entry.value(u"artist"_s);
        const QJsonValue id = entry.value(u"id"_s);
        const QJsonValue lyrics = entry.value(u"lyrics"_s);
        // The id may be left out, but an explicit null is neither undefined nor a string and
        // rejects the answer.
        if (!title.isString() || !artist.isString() || !lyrics.isString() ||
            (!id.isUndefined() && !id.isString()))
            return std::nullopt;
        // Without an id of its own the entry carries the song's path, or an empty text when there
        // is none.
        found.append({title.toString(), artist.toString(),
                      id.isString() ? id.toString() : path.value_or(QString()),
                      QString::fromUtf16(kCustomLyricPlugin), lyrics.toString()});
    }
    return found;
}

// The values fill CustomLyricRequest by position, so their order must follow its fields; several
// neighbours are texts and would swap without a compile error. It is also built when no lyric
// address is set, and searchLyrics then returns before sending it.
CustomLyricRequest customRequest(const LibrarySong &song, const QString &artist, int count,
                                 const QString &title, const CustomApiSettings &settings)
{
    return {song.album,
            artist,
            settings.authentication,
            song.duration,
            count,
            song.path,
            title,
            settings.lyricUrl.value_or(QString())};
}

} // namespace

QString noLyricsText()
{
    return pickText(u"暂无歌词"_s, u"No lyrics"_s);
}

QCoro::Task<QList<LyricsInfo>> searchCustomLyricApi(CustomLyricRequest request)
{
    HttpRequest http;
    http.url = QUrl(request.url);
    http.query = {{u"title"_s, request.title},
                  {u"artist"_s, request.artist},
                  {u"album"_s, request.album},
                  {u"offset"_s, u"0"_s},
                  {u"limit"_s, QString::number(request.limit)}};
    if (request.path)
        http.query.append({u"path"_s, *request.path});
    http.query.append({u"duration"_s, QString::number(request.duration)});
    setAuthorization(http, request.authentication);
    // Decoded here: the service's JSON may be malformed, and its text is no JSON at all.
    http.responseType = HttpResponseType::bytes;

    HttpResponse response;
    try {
        response = co_await generalHttpClient().send(std::move(http));
    } catch (const std::exception &e) {
        logError(u"获取歌词失败："_s + failureText(e));
        // The empty list lets searchLyrics go on to the media server as if the service had found
        // nothing.
        co_return QList<LyricsInfo>{};
    }

    const QString contentType = response.header(u"content-type"_s).value_or(QString());
    // The content type alone decides: a body declared as JSON that does not parse gives an empty
    // list and is not tried as plain text.
    if (contentType.contains(u"application/json"_s, Qt::CaseInsensitive))
        co_return lyricsFromJson(response.body, request.path).value_or(QList<LyricsInfo>{});

    const QString text = QString::fromUtf8(response.body);
    // A login or error page answered with status 200 must not become the song's lyric.
    if (!contentType.contains(u"text/plain"_s, Qt::CaseInsensitive) &&
        findTimeTags(text).isEmpty()) {
        logWarning(u"自定义歌词接口的回复不是歌词："_s + contentType);
        co_return QList<LyricsInfo>{};
    }
    // Plain text names no song, so the entry takes the title and artist that were asked for.
    co_return QList<LyricsInfo>{{request.title, request.artist, request.path.value_or(QString()),
                                 QString::fromUtf16(kCustomLyricPlugin), text}};
}

QCoro::Task<LyricSearchResult> searchLyrics(LibrarySong song, LyricSearch search)
{
    // The shared pointer keeps this server's object alive over the waits below, even if another
    // server becomes current.
    const std::shared_ptr<MusicServerApi> api = currentServerApi();
    if (!api || !isOnline())
        co_return LyricSearchResult{DataSourceType::none, {}};
    // Copied: the settings may change while the lookup waits.
    const CustomApiSettings settings = AppSettings::customApi();
    // The requested source is looked at only when a lyric address is set; otherwise this default
    // stands.
    DataSourceType source = DataSourceType::server;
    if (!isBlank(settings.lyricUrl))
        source = search.source.value_or(settings.preferServerApi ? DataSourceType::server
                                                                 : DataSourceType::custom);

    // The title and artist defaults, the path and the ids below come from the refreshed song, so
    // this has to come first.
    const LibrarySong refreshed = co_await refreshLibrarySong(std::move(song));
    const QString title = search.title.value_or(refreshed.title);
    const QString artist = search.artist.value_or(songArtistsText(refreshed));
    const CustomLyricRequest custom =
        customRequest(refreshed, artist, search.count, title, settings);

    // Each answer is awaited into a variable of its own: this compiler
    // mishandles the temporaries of a co_await inside braces.
    if (source == DataSourceType::server) {
        QList<LyricsInfo> list = co_await api->getLyrics(
            artist, search.count, refreshed.mediaSourceId, refreshed.id, title);
        // Without a custom address there is nothing to fall back on, so the server's list is
        // returned even when it is empty.
        if (hasLyric(list) || isBlank(settings.lyricUrl))
            co_return LyricSearchResult{DataSourceType::server, std::move(list)};
        QList<LyricsInfo> fallback = co_await searchCustomLyricApi(custom);
        // The result names the source asked last, also when its list is empty.
        co_return LyricSearchResult{DataSourceType::custom, std::move(fallback)};
    }
    if (source == DataSourceType::custom) {
        QList<LyricsInfo> list = co_await searchCustomLyricApi(custom);
        if (hasLyric(list))
            co_return LyricSearchResult{DataSourceType::custom, std::move(list)};
        QList<LyricsInfo> fallback = co_await api->getLyrics(
            artist, search.count, refreshed.mediaSourceId, refreshed.id, title);
        co_return LyricSearchResult{DataSourceType::server, std::move(fallback)};
    }
    // Reached when the caller asked for a source that is neither the server nor the custom
    // service.
    co_return LyricSearchResult{DataSourceType::none, {}};
}

QCoro::Task<> fetchMissingLyrics(CurrentItemLyrics *queue, LibrarySong song, QString itemId)
{
    // `itemId` is a parameter of the coroutine and lives in its frame, so the reference stays
    // valid over every wait.
    const auto stillCurrent = [queue, &itemId] { return queue->currentItemId() == itemId; };
    if (isBlank(queue->currentItemLyrics()) && isOnline()) {
        // Copied before the song is moved into the search, since the save and the warning below
        // still need it.
        const QString songId = song.id;
        const LyricSearchResult found = co_await searchLyrics(std::move(song));
        // The search waited, so the item may have changed or received a lyric from elsewhere, for
        // example one the user picked. Either way the found lyric is neither saved nor shown.
        if (hasLyric(found.second) && stillCurrent() && isBlank(queue->currentItemLyrics())) {
            const BoundedLyric bounded = boundLyric(found.second.first().lyric);
            const QString lyric = bounded.text;
            // A lyric over the bounds is shown cut but never kept: it would come
            // back with the song, and a better one may be found next time.
            if (bounded.cut)
                logWarning(u"歌词过长，已截断且不保存：歌曲 "_s + songId);
            else
                co_await setSavedLyrics(songId, lyric);
            // The save waited too: the lyric stays the song's, but another
            // item that became current meanwhile does not take it.
            if (stillCurrent() && isBlank(queue->currentItemLyrics()))
                queue->setCurrentItemLyrics(itemId, lyric);
        }
    }
    // Another item's refresh gives that item its own pair.
    if (!stillCurrent())
        co_return;
    // This copy is both the text that gets split and the reference for the comparison after the
    // wait.
    const std::optional<QString> lyrics = queue->currentItemLyrics();
    if (isBlank(lyrics)) {
        // Clears the pair, so no texts from an earlier lyric stay with an item that has none.
        queue->setCurrentItemParsedLyrics(itemId, std::nullopt);
        co_return;
    }
    // Parsed off the loop: even a bounded lyric takes a while to split.
    const auto split = [text = *lyrics, ignoreEmptyLine = ignoreEmptyLineNow()] {
        return splitLyricTranslation(text, ignoreEmptyLine);
    };
    const QStringList pair = co_await runOffLoop(split);
    // Comparing the lyric as well as the item keeps a pair made from an older text from being set
    // beside a newer lyric.
    if (stillCurrent() && queue->currentItemLyrics() == lyrics)
        queue->setCurrentItemParsedLyrics(itemId, pair);
}

QCoro::Task<bool> uploadLyricsConfirmation(LyricConfirmation confirmation)
{
    // Keys in this order, as the confirmation service reads them.
    JsonText::Json body = JsonText::Json::object();
    body["title"] = JsonText::utf8(confirmation.title);
    body["artist"] = JsonText::utf8(confirmation.artist);
    body["album"] = JsonText::utf8(confirmation.album);
    body["lyrics"] = JsonText::utf8(confirmation.lyrics);
    body["path"] = JsonText::utf8(confirmation.path);
    // Without an id the key is left out of the body altogether, not sent as null.
    if (confirmation.lyricsId)
        body["lyricsId"] = JsonText::utf8(*confirmation.lyricsId);

    HttpRequest http;
    http.method = u"POST"_s;
    http.url = QUrl(confirmation.url);
    http.body = JsonText::dump(body);
    setHeader(http.headers, u"content-type"_s, u"application/json"_s);
    setAuthorization(http, confirmation.authentication);
    http.responseType = HttpResponseType::bytes;
    try {
        // The reply is not looked at: the upload counts as successful unless the request throws.
        co_await generalHttpClient().send(std::move(http));
    } catch (const std::exception &e) {
        logError(u"歌词确认失败："_s + failureText(e));
        co_return false;
    }
    logInfo(u"歌词确认成功"_s);
    co_return true;
}

QCoro::Task<> applyChosenLyrics(LyricChoiceDialog dialog, std::optional<QString> lyric,
                                std::optional<QString> lyricsId)
{
    // With no lyric chosen, the "no lyrics" text goes through the same steps. It is not blank, so
    // fetchMissingLyrics takes the song as having a lyric and does not search again.
    const BoundedLyric bounded = boundLyric(lyric.value_or(noLyricsText()));
    const QString text = bounded.text;
    // A cut lyric skips the save but is still given to the item below. The save also needs the
    // song to be found in the library.
    if (bounded.cut)
        logWarning(u"歌词过长，已截断且不保存：歌曲 "_s + dialog.itemId);
    else if (co_await getLibrarySongById(dialog.itemId))
        co_await setSavedLyrics(dialog.itemId, text);
    // The callbacks are optional, and calling an empty std::function would throw.
    if (dialog.setItemLyrics)
        dialog.setItemLyrics(text, splitLyricTranslation(text));
    // Posted after the item has its new lyric, so that views rebuilding on this event find it.
    AppRuntime::eventBus().post(SettingsChangedEvent{});
    // Closed before the upload, so the user does not wait for the confirmation service; a failure
    // there is shown by its own toast.
    if (dialog.closeModalOverlay)
        dialog.closeModalOverlay();

    const CustomApiSettings settings = AppSettings::customApi();
    if (isBlank(settings.lyricConfirmUrl))
        co_return;
    // Named, not braced into the call: this compiler destroys a braced
    // argument of an awaited call twice.
    LyricConfirmation confirmation{
        dialog.album, dialog.artist, settings.authentication,  text, std::move(lyricsId),
        dialog.path,  dialog.title,  *settings.lyricConfirmUrl};
    const bool confirmed = co_await uploadLyricsConfirmation(std::move(confirmation));
    if (!confirmed && dialog.closeOverlayWithErrorToast)
        dialog.closeOverlayWithErrorToast(pickText(u"歌词确认异常"_s, u"Confirmation Failed"_s));
}
