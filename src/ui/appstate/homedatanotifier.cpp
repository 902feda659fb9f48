/*
 * Fills the home page's lists from the library database and signals changed after a load that
 * brought at least one result. Construction and the end of a library sync both go through load(),
 * which starts the installed loader; libraryLoader leads from there to loadHomeSections(). That
 * settles the day's key first, then runs a guarded query for each section in use. The key names
 * the batch of suggested songs, so the same batch comes back all day until a refresh forces a new
 * key. A loader has to be installed before the notifier is made, or the first load does nothing.
 */
#include "homedatanotifier.h"

#include "core/appruntime.h"
#include "core/appsettings.h"
#include "core/clock.h"
#include "core/events.h"
#include "core/logging.h"
#include "core/settingsstore.h"
#include "core/tasks.h"
#include "core/utils.h"
#include "data/albumqueries.h"
#include "data/localsongqueries.h"
#include "data/songqueries.h"
#include "servers/musicserversettings.h"

using namespace Qt::StringLiterals;

namespace {
HomeDataNotifier::SectionsLoader g_loader = nullptr;

constexpr int kKeyRandomLength = 9;

// A section's query on its own: its failure is logged and gives none, so the
// other sections still load.
template <typename T>
QCoro::Task<std::optional<T>> guardedQuery(QCoro::Task<T> query, QString section)
{
    // The await has to sit inside the try, because a failed task rethrows its exception there.
    try {
        co_return co_await std::move(query);
    } catch (const std::exception &e) {
        logError(u"加载首页数据失败（"_s + section + u"）："_s + QString::fromUtf8(e.what()));
    }
    co_return std::nullopt;
}

// None when the settings are not loaded or no server is configured; the played-album queries
// accept that.
std::optional<MusicServerType> configuredServerType()
{
    if (!AppSettings::isLoaded())
        return std::nullopt;
    try {
        if (const auto config = AppSettings::musicServer().currentServerConfig())
            return config->serverType;
    } catch (const std::logic_error &) {
        // No registry yet: the albums are grouped by id.
    }
    return std::nullopt;
}
} // namespace

void HomeDataNotifier::setSectionsLoader(SectionsLoader loader)
{
    g_loader = loader;
}

QCoro::Task<> HomeDataNotifier::libraryLoader(QPointer<HomeDataNotifier> notifier)
{
    if (notifier)
        co_await notifier->loadHomeSections();
}

HomeDataNotifier::HomeDataNotifier(EventBus &bus, QObject *parent)
    : HomeDataNotifier(bus, nullptr, {}, parent)
{
}

HomeDataNotifier::HomeDataNotifier(EventBus &bus, Clock *clock, RandomSource random,
                                   QObject *parent)
    : QObject(parent), m_clock(clock), m_random(std::move(random))
{
    // The public constructor passes an empty function, which would throw when called.
    if (!m_random)
        m_random = [](int length) { return randomString(length); };
    m_subscription = bus.listen<BackgroundTaskEvent>(this, [this](const BackgroundTaskEvent &e) {
        if (e.type == BackgroundTaskType::loadingData && !e.running)
            load();
    });
    // Comes after m_random is set, since the loader may need a new key before it first suspends.
    load();
}

HomeDataNotifier *HomeDataNotifier::create(QQmlEngine *, QJSEngine *)
{
    return new HomeDataNotifier(AppRuntime::eventBus());
}

void HomeDataNotifier::load()
{
    // The task is not tied to this object's lifetime, so it gets a guarded pointer instead of
    // this.
    if (g_loader)
        fireAndForget(g_loader(QPointer<HomeDataNotifier>(this)), u"加载首页数据失败："_s);
}

QString HomeDataNotifier::currentDay() const
{
    const QDateTime now = m_clock ? m_clock->now() : appClock().now();
    // The day turns at local midnight, not at midnight UTC.
    return now.toLocalTime().date().toString(u"yyyy-MM-dd"_s);
}

void HomeDataNotifier::dailyRecommendKey(bool force)
{
    const QString today = currentDay();
    DataFetchSettings &settings = AppSettings::dataFetch();
    // A key is the ten-character date, a space and nine random characters, 20 in all, so its
    // prefix tells whether it is of today.
    if (!force && settings.suggestionListId.startsWith(today)) {
        dailyKey = settings.suggestionListId;
        return;
    }
    dailyKey = today + u' ' + m_random(kKeyRandomLength);
    // Stored so that a restart on the same day finds the same key, and with it the same songs.
    settings.suggestionListId = *dailyKey;
    saveDataFetchSettings();
}

QCoro::Task<QList<LibrarySong>>
HomeDataNotifier::dailyRecommendedSongs(QString key, SortType sortType, bool force)
{
    QList<LibrarySong> songs = co_await getSuggestedSongs(key, sortType);
    const int count = AppSettings::dataFetch().suggestionSize;
    // With a suggestionSize of 30 and 12 songs found for the key, 12 < 30 draws 30 new ones; with
    // 30 found and no force, the stored batch is returned untouched.
    if (songs.size() < count || force) {
        // Runs before the new batch is recorded; in the other order it could wipe that batch.
        co_await clearRecommendDates();
        // Long tracks (audio books, mixes) are never suggested.
        const int limit = AppSettings::player().longAudioMinDuration * 60;
        const QList<LibrarySong> picks = co_await getRandomShortSongs(count, limit);
        QStringList ids;
        ids.reserve(picks.size());
        for (const LibrarySong &pick : picks)
            ids.append(pick.id);
        co_await setRecommendDates(std::move(ids), key);
        // Read back instead of returning the picks, so the songs come in the order of sortType, as
        // they will on later loads.
        songs = co_await getSuggestedSongs(key, sortType);
    }
    // Too few short songs make no suggestion at all, rather than a short one.
    if (songs.size() < count)
        co_return {};
    co_return songs;
}

QCoro::Task<> HomeDataNotifier::loadHomeSections()
{
    // The notifier can be destroyed during any of the waits below, and this pointer then turns
    // null.
    QPointer<HomeDataNotifier> self(this);
    // Has to come before the queries, as dailyKey is dereferenced for the suggestions.
    dailyRecommendKey(false);
    todayText = currentDay();
    const bool songMode = AppSettings::theme().homeSuggestionType == HomeSuggestionType::song;
    const std::optional<MusicServerType> serverType = configuredServerType();

    // Started together: the database worker runs them back to back.
    auto suggested =
        guardedQuery(dailyRecommendedSongs(*dailyKey, AppSettings::sortType().suggestSongSortType),
                     u"每日推荐"_s);
    auto recent = guardedQuery(getAlbumsByKind(), u"最新专辑"_s);
    // Only the pair for the chosen mode is started. The other pair's results stay none, so its
    // lists keep what they held.
    std::optional<QCoro::Task<std::optional<QList<LibrarySong>>>> playedSongs, mostSongs;
    std::optional<QCoro::Task<std::optional<QList<LibraryAlbum>>>> playedAlbums, mostAlbums;
    if (songMode) {
        playedSongs.emplace(guardedQuery(getRecentlyPlayedSongs(), u"最近播放"_s));
        mostSongs.emplace(guardedQuery(getMostPlayedSongs(), u"最常播放"_s));
    } else {
        playedAlbums.emplace(guardedQuery(getRecentlyPlayedAlbums(serverType), u"最近播放"_s));
        mostAlbums.emplace(guardedQuery(getMostPlayedAlbums(serverType), u"最常播放"_s));
    }
    // From here to the check of self only locals are used, because this may no longer exist after
    // a wait.
    auto suggestedResult = co_await std::move(suggested);
    auto recentResult = co_await std::move(recent);
    std::optional<QList<LibrarySong>> playedSongsResult, mostSongsResult;
    std::optional<QList<LibraryAlbum>> playedAlbumsResult, mostAlbumsResult;
    if (songMode) {
        playedSongsResult = co_await std::move(*playedSongs);
        mostSongsResult = co_await std::move(*mostSongs);
    } else {
        playedAlbumsResult = co_await std::move(*playedAlbums);
        mostAlbumsResult = co_await std::move(*mostAlbums);
    }
    auto randomResult = co_await guardedQuery(getAlbumsByKind(Sort::random), u"随机专辑"_s);
    // The last wait is over, so this one check covers all the member writes below.
    if (!self)
        co_return;

    bool any = false;
    auto assign = [&any](auto &field, auto &result) {
        // None means a failed query or the unused mode. An empty list is a real result: it
        // replaces the old one and counts towards changed.
        if (result) {
            field = std::move(*result);
            any = true;
        }
    };
    assign(suggestedSongs, suggestedResult);
    assign(recentAlbums, recentResult);
    assign(recentlyPlayedSongs, playedSongsResult);
    assign(mostPlayedSongs, mostSongsResult);
    assign(recentlyPlayedAlbums, playedAlbumsResult);
    assign(mostPlayedAlbums, mostAlbumsResult);
    assign(randomAlbums, randomResult);
    if (any)
        Q_EMIT changed();
}

QCoro::Task<> HomeDataNotifier::refreshWithNewKey()
{
    // No songs are recorded under the new key yet, so dailyRecommendedSongs comes up short and
    // draws a batch. The unforced call in loadHomeSections then finds this key stored for today
    // and keeps it.
    dailyRecommendKey(true);
    co_await loadHomeSections();
}

void HomeDataNotifier::setHomeSuggestedSongs(QList<LibrarySong> songs)
{
    // Changes the shown list only; the next load whose suggestion query succeeds replaces it.
    suggestedSongs = std::move(songs);
    Q_EMIT changed();
}

void HomeDataNotifier::clearHomeSections()
{
    // Makes each list present but empty, not none, so it counts as loaded.
    suggestedSongs.emplace();
    recentAlbums.emplace();
    recentlyPlayedSongs.emplace();
    mostPlayedSongs.emplace();
    recentlyPlayedAlbums.emplace();
    mostPlayedAlbums.emplace();
    randomAlbums.emplace();
    Q_EMIT changed();
}
