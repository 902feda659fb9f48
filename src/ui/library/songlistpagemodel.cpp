/*
 * Drives one song list page: it takes the route arguments once, loads the matching songs and
 * passes them to a SongSourceModel, which holds the filter, the search text and the rows.
 * Arguments and source may arrive in either order, and whichever comes second completes the
 * wiring. Loads run as coroutines behind a single loading flag, and after each wait they check
 * that the page still exists before touching it. Library, playback, route and theme events lead to
 * a reload, a replaced row or a repaint. Sort and play mode are not kept here but read from the
 * application settings whenever they are needed.
 */
#include "songlistpagemodel.h"

#include "core/appruntime.h"
#include "core/appsettings.h"
#include "core/events.h"
#include "core/localization.h"
#include "core/logging.h"
#include "core/settingsstore.h"
#include "core/tasks.h"
#include "data/albumqueries.h"
#include "data/folderqueries.h"
#include "data/songlistqueries.h"
#include "data/songplayedevent.h"
#include "data/songqueries.h"
#include "data/songrows.h"
#include "playback/libraryitemupdatedevent.h"
#include "servers/librarysyncer.h"
#include "servers/musicserverapi.h"
#include "servers/serverconnectionstate.h"
#include "servers/serverruntime.h"
#include "songsourcemodel.h"
#include "storage/storageusage.h"
#include "ui/appstate/homedatanotifier.h"
#include "ui/appstate/shellevents.h"
#include "ui/overlay/completer.h"
#include "ui/overlay/errortoast.h"
#include "ui/overlay/shelltimers.h"
#include "ui/overlay/toastlist.h"

#include <QDate>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// The hooks are function-local statics, created on first use and shared by all pages. While one is
// empty, the real service is used.
std::optional<SongListPageModel::Suggestions> &suggestionsHook()
{
    static std::optional<SongListPageModel::Suggestions> hook;
    return hook;
}

std::optional<SongListPageModel::ServerAccess> &serverAccessHook()
{
    static std::optional<SongListPageModel::ServerAccess> hook;
    return hook;
}

std::function<int()> &yearReader()
{
    static std::function<int()> reader = [] { return QDate::currentDate().year(); };
    return reader;
}

std::shared_ptr<MusicServerApi> pageServerApi()
{
    return serverAccessHook() ? serverAccessHook()->api() : currentServerApi();
}

bool pageServerOnline()
{
    return serverAccessHook() ? serverAccessHook()->online() : isOnline();
}

// Before the settings are loaded the page works with default sorts, and the setters below refuse
// to write.
SortTypeSettings sortSettings()
{
    return AppSettings::isLoaded() ? AppSettings::sortType() : SortTypeSettings();
}

PlayModeSettings modeSettings()
{
    return AppSettings::isLoaded() ? AppSettings::playMode() : PlayModeSettings();
}

QVariantList sheetRowsToVariant(const QList<FilterSheetRow> &rows)
{
    QVariantList list;
    for (const FilterSheetRow &row : rows)
        list.append(QVariantMap{
            {u"title"_s, row.title}, {u"value"_s, row.value}, {u"ticked"_s, row.ticked}});
    return list;
}

} // namespace

QCoro::Task<> SongListPageModel::waitOnShellTimers(std::chrono::milliseconds delay)
{
    // No context: the wait always ends, so a page that went meanwhile still
    // lets its load finish (and find itself gone).
    auto done = std::make_shared<Completer<WaitEnded>>();
    // The callback holds its own reference to the completer, so the completer lives until the
    // timer fires even if the waiting coroutine is gone.
    shellTimers().runAfter(delay, nullptr, [done] { done->complete({}); });
    co_await Completer<WaitEnded>::wait(done);
}

void SongListPageModel::setSuggestions(std::optional<Suggestions> s)
{
    suggestionsHook() = std::move(s);
}

void SongListPageModel::setServerAccess(std::optional<ServerAccess> access)
{
    serverAccessHook() = std::move(access);
}

void SongListPageModel::setYearReader(std::function<int()> reader)
{
    // An empty function brings back the system date, so the reader can always be called without a
    // check.
    yearReader() = reader ? std::move(reader) : [] { return QDate::currentDate().year(); };
}

SongListPageModel::SongListPageModel(QObject *parent) : QObject(parent)
{
    // Header properties notify through headerChanged alone while scrolling. This link makes a
    // general change refresh them too, so other code need only emit changed.
    connect(this, &SongListPageModel::changed, this, &SongListPageModel::headerChanged);
    EventBus &bus = AppRuntime::eventBus();
    // Nothing is loaded again for a theme; the signal only makes the bindings read their values
    // anew.
    m_themeApplied = bus.listen<ThemeAppliedEvent>(
        this, [this](const ThemeAppliedEvent &) { Q_EMIT changed(); });
    m_libraryChanged =
        bus.listen<LibraryChangedEvent>(this, [this](const LibraryChangedEvent &) { load(false); });
    m_itemUpdated =
        bus.listen<LibraryItemUpdatedEvent>(this, [this](const LibraryItemUpdatedEvent &e) {
            // The event can carry other records, such as the album that rateAlbum posts. Those are
            // ignored here.
            if (const LibrarySong *song = std::get_if<LibrarySong>(&e.record))
                replaceSong(*song);
        });
    // No list of this page is chosen or ordered by plays: a play changes the
    // song's row only.
    m_songPlayed = bus.listen<SongPlayedEvent>(
        this, [this](const SongPlayedEvent &e) { replaceSong(e.song); });
    m_routeChanged =
        bus.listen<RouteChangedEvent>(this, [this](const RouteChangedEvent &) { routeChanged(); });
    // A page opened while the first copy of the library runs would stay
    // empty until it is opened again: the end of a library sync reloads it.
    m_syncEnded = bus.listen<BackgroundTaskEvent>(this, [this](const BackgroundTaskEvent &e) {
        // Only the end of the loading task counts, not its start. A page that shows a placeholder
        // is left alone.
        if (e.type == BackgroundTaskType::loadingData && !e.running && m_placeholder.isEmpty())
            load(false);
    });
}

SongListPageModel::~SongListPageModel()
{
    m_themeApplied.cancel();
    m_libraryChanged.cancel();
    m_itemUpdated.cancel();
    m_songPlayed.cancel();
    m_routeChanged.cancel();
    m_syncEnded.cancel();
}

QVariantMap SongListPageModel::routeArgs() const
{
    return m_args ? songListRouteArgsToJson(*m_args) : QVariantMap();
}

void SongListPageModel::setRouteArgs(const QVariantMap &query)
{
    // The first arguments win. A later assignment is ignored, so a page never turns into another
    // list.
    if (m_args)
        return;
    initSongListPageState(parseSongListPageArgs(query));
}

void SongListPageModel::initSongListPageState(SongListPageArgs args)
{
    if (m_args)
        return;
    m_args = std::move(args);
    m_type = songSourceTypeFromText(m_args->type);
    // A source that was set earlier gets its type, id and header now, before the load below can
    // hand it songs. Without a source, setSource does the same later.
    if (m_source) {
        m_source->setType(m_type);
        m_source->setSourceId(m_args->id);
        m_source->setHeaderArgs(m_args);
        m_source->setPlayMode(playModeForSource());
    }
    applyPlaceholder();
    Q_EMIT changed();
    // A placeholder means the arguments name no list that can be shown, so there is nothing to
    // load.
    if (m_placeholder.isEmpty())
        load(false);
}

void SongListPageModel::setSource(SongSourceModel *source)
{
    if (source == m_source)
        return;
    m_source = source;
    if (m_source && m_args) {
        m_source->setType(m_type);
        m_source->setSourceId(m_args->id);
        m_source->setHeaderArgs(m_args);
        m_source->setPlayMode(playModeForSource());
        // Songs may have been loaded before the source was attached; they are passed on here so
        // that no second load is needed.
        if (!m_songs.isEmpty())
            m_source->setSongs(m_songs);
    }
    Q_EMIT changed();
}

// The checks run from the general to the specific: no type, a type without a page, then an album
// that was not found. An empty text means the list itself is shown, and it also clears an earlier
// message.
void SongListPageModel::applyPlaceholder()
{
    QString text;
    if (!m_args || m_args->type.isEmpty())
        text = pickText(u"没有指定要显示的歌曲列表"_s, u"No song list was named to show"_s);
    else if (!isSongListPageType(m_type))
        text =
            pickText(u"无法显示这种歌曲列表："_s, u"This kind of song list cannot be shown: "_s) +
            m_args->type;
    else if (m_type == SongSourceType::album && m_albumMissing)
        text = pickText(u"资料库中没有这张专辑"_s, u"This album is not in the library"_s);
    m_placeholder = text;
}

QString SongListPageModel::toolbarTitle() const
{
    // The page's own title moves into the toolbar only once the header has scrolled far enough to
    // collapse. Until then the toolbar shows the generic name.
    if (m_titleCollapsed && m_args && !m_args->pageTitle.isEmpty())
        return m_args->pageTitle;
    return defaultSongListTitle(m_type);
}

QString SongListPageModel::headerTitle() const
{
    return m_args && !m_args->pageTitle.isEmpty() ? m_args->pageTitle
                                                  : defaultSongListTitle(m_type);
}

QString SongListPageModel::pageKey() const
{
    return m_args ? songListPageKey(*m_args) : QString();
}

bool SongListPageModel::shuffle() const
{
    return playModeForSource() == PlayMode::shuffle;
}

std::optional<MusicServerType> SongListPageModel::serverType() const
{
    const std::shared_ptr<MusicServerApi> api = pageServerApi();
    return api ? std::optional(api->serverType()) : std::nullopt;
}

bool SongListPageModel::showRatingBar() const
{
    if (m_type != SongSourceType::album || !m_album)
        return false;
    const std::optional<MusicServerType> server = serverType();
    // With no server the optional differs from all three values, so a loaded album still shows the
    // bar.
    return server != MusicServerType::jellyfin && server != MusicServerType::emby &&
           server != MusicServerType::audioStation;
}

bool SongListPageModel::halfStars() const
{
    return ratingDivisor(serverType()) == 2;
}

double SongListPageModel::albumStars() const
{
    return m_album ? m_album->rating / ratingDivisor(serverType()) : 0.0;
}

QVariantMap SongListPageModel::cover() const
{
    // An empty map means "not known yet". It differs from the fallback map at the end, which says
    // that no song can supply a cover.
    if (m_loading && m_songs.isEmpty())
        return {};
    for (const LibrarySong &song : m_songs) {
        // Songs without a positive size are passed over; the first one left supplies the album and
        // the cover id.
        if (song.size <= 0)
            continue;
        const QStringList artists = song.albumArtists.isEmpty() ? song.artists : song.albumArtists;
        return {{u"type"_s, int(CoverType::album)},
                {u"id"_s, song.albumId},
                {u"coverArtId"_s, song.coverArtId.value_or(QString())},
                {u"title"_s, song.album},
                {u"artistNames"_s, artists.join(u'/')}};
    }
    return {{u"fallback"_s, true}};
}

QVariantList SongListPageModel::folderRows() const
{
    QVariantList rows;
    if (!m_folder || !m_folder->children)
        return rows;
    // The filter uses the typed text at once, without the delay that the song search has. An empty
    // text matches every sub-folder.
    const QString needle = m_searchInput.toLower();
    for (const LibraryFolder &child : *m_folder->children)
        if (needle.isEmpty() || child.folderName.toLower().contains(needle))
            rows.append(QVariantMap{{u"id"_s, child.id.value_or(QString())},
                                    {u"name"_s, child.folderName}});
    return rows;
}

bool SongListPageModel::filterActive() const
{
    return m_source && m_source->filter().has_value();
}

QVariantList SongListPageModel::filterMenu() const
{
    QVariantList list;
    const std::optional<FilterCondition> filter =
        m_source ? m_source->filter() : std::optional<FilterCondition>();
    for (const FilterMenuEntry &entry : filterMenuEntries(filter, serverType()))
        list.append(QVariantMap{{u"action"_s, int(entry.action)},
                                {u"title"_s, entry.title},
                                {u"enabled"_s, entry.enabled}});
    return list;
}

QVariantList SongListPageModel::ratingRows() const
{
    return sheetRowsToVariant(
        ratingSheetRows(m_source ? m_source->filter() : std::optional<FilterCondition>()));
}

QVariantList SongListPageModel::decadeRows() const
{
    return sheetRowsToVariant(decadeSheetRows(
        m_source ? m_source->filter() : std::optional<FilterCondition>(), yearReader()()));
}

void SongListPageModel::setSearchInput(const QString &text)
{
    if (text == m_searchInput)
        return;
    m_searchInput = text;
    Q_EMIT changed();
    // Each keystroke takes a new number, and a timer acts only if its number is still the latest.
    // Typing three letters starts timers 1, 2 and 3, and only the third reaches the source.
    const quint64 generation = ++m_searchGeneration;
    shellTimers().runAfter(std::chrono::milliseconds(searchDelayMs), this, [this, generation] {
        if (generation != m_searchGeneration || !m_source)
            return;
        m_source->setSearchText(m_searchInput);
        Q_EMIT changed();
    });
}

void SongListPageModel::setLoading(bool loading)
{
    if (loading == m_loading)
        return;
    m_loading = loading;
    Q_EMIT changed();
}

// The page keeps its own copy beside the source's, for the cover and for a source that is attached
// later.
void SongListPageModel::installSongs(QList<LibrarySong> songs)
{
    m_songs = std::move(songs);
    if (m_source)
        m_source->setSongs(m_songs);
}

void SongListPageModel::load(bool refresh)
{
    fireAndForget(loadSongListSource(refresh), u"读取歌曲列表失败："_s);
}

QCoro::Task<> SongListPageModel::loadSongListSource(bool refresh)
{
    // A call during a running load is dropped, not queued. The flag is set before the first wait,
    // so two loads cannot overlap.
    if (m_loading || !m_args)
        co_return;
    QPointer<SongListPageModel> self(this);
    setLoading(true);
    try {
        co_await waitOnShellTimers(std::chrono::milliseconds(loadDelayMs));
        if (!self)
            co_return;
        co_await runLoad(refresh);
    } catch (...) {
        // The flag has to be cleared on failure as well, or the check at the top would turn away
        // every later load. The exception then goes on to the caller, which reports it.
        if (self) {
            if (m_source)
                m_source->setPlayMode(playModeForSource());
            setLoading(false);
        }
        throw;
    }
    if (!self)
        co_return;
    if (m_source)
        m_source->setPlayMode(playModeForSource());
    setLoading(false);
    Q_EMIT changed();
}

QCoro::Task<> SongListPageModel::runLoad(bool refresh)
{
    QPointer<SongListPageModel> self(this);
    // The arguments are copied because the page, and m_args with it, can be destroyed during a
    // wait below.
    const SongListPageArgs args = *m_args;
    const SortType sort = sortTypeForSource().value_or(SortType::addTimeDesc);
    const std::optional<SongSourceType> type = m_type;
    // A refresh of the starred songs is left to a later branch, because it has to ask the server
    // first.
    if (type == SongSourceType::allMusic || (type == SongSourceType::starredMusic && !refresh)) {
        // The long lists go to the source as narrow rows: their first page
        // shows while the whole list is still being read.
        const bool all = type == SongSourceType::allMusic;
        // QCoro tasks start running when they are called, so both reads are under way before the
        // first wait. The short one is awaited first and its rows are shown, then the whole list
        // replaces them.
        QCoro::Task<QList<SongRow>> page =
            all ? getAllSongRows(sort, SongSourceModel::firstPageSize)
                : getStarredSongRows(sort, SongSourceModel::firstPageSize);
        QCoro::Task<QList<SongRow>> whole = all ? getAllSongRows(sort) : getStarredSongRows(sort);
        QList<SongRow> first = co_await std::move(page);
        if (!self)
            co_return;
        // These lists live in the source as rows, so full songs from an earlier load must not stay
        // behind.
        m_songs.clear();
        if (m_source)
            m_source->setRows(std::move(first), false);
        QList<SongRow> rows = co_await std::move(whole);
        if (!self)
            co_return;
        if (m_source)
            m_source->setRows(std::move(rows));
    } else if (type == SongSourceType::localMusic) {
        co_await loadLocalMusicSummary();
    } else if (type == SongSourceType::starredMusic) {
        QList<LibrarySong> songs = co_await refreshStarredSongs(sort);
        if (self)
            installSongs(std::move(songs));
    } else if (type == SongSourceType::suggest) {
        if (refresh) {
            co_await refreshSuggestSongs();
        } else {
            QList<LibrarySong> songs = co_await suggestedSongs(args.id, sort, false);
            if (self)
                installSongs(std::move(songs));
        }
    } else if (type == SongSourceType::songList) {
        // The sync has to finish before the read below, which takes the songs from the local
        // library.
        if (refresh)
            co_await AppRuntime::librarySyncer().syncPlaylistSongs(args.id);
        QList<LibrarySong> songs = co_await getSongListSongs(args.id, sort);
        if (self)
            installSongs(std::move(songs));
    } else if (type == SongSourceType::album) {
        std::optional<LibraryAlbum> album = co_await getLibraryAlbumById(args.id);
        if (!self)
            co_return;
        m_album = album;
        QList<LibrarySong> songs;
        if (serverType() == MusicServerType::audioStation) {
            // Audio Station albums are known by their name: the page's title.
            std::optional<QString> artist;
            if (album) {
                // Several artists are joined, so "A" and "B" become "A/B". If nothing but blanks
                // results, no artist is passed and the title alone selects the songs.
                const QString names = album->artists.join(u'/');
                if (!names.trimmed().isEmpty())
                    artist = names;
            }
            songs = co_await getAlbumSongs(args.pageTitle, sort, artist);
        } else {
            songs = co_await getAlbumSongs(args.id, sort);
        }
        if (!self)
            co_return;
        // The album counts as missing only if there is neither a record nor a song; songs without
        // a record are still shown. The flag must be set before applyPlaceholder, which reads it.
        m_albumMissing = !album && songs.isEmpty();
        applyPlaceholder();
        installSongs(std::move(songs));
    } else if (type == SongSourceType::folder) {
        // A blank id is passed as no id at all, not as an empty text.
        std::optional<LibraryFolder> folder = co_await loadFolder(
            args.id.trimmed().isEmpty() ? std::nullopt : std::optional(args.id), sort);
        if (!self)
            co_return;
        m_folder = folder;
        // A missing folder, or one without a song list, empties the page instead of leaving the
        // previous songs in place.
        installSongs(folder && folder->songs ? *folder->songs : QList<LibrarySong>());
    }
}

QCoro::Task<> SongListPageModel::loadLocalMusicSummary()
{
    QPointer<SongListPageModel> self(this);
    const SortType sort = sortTypeForSource().value_or(SortType::addTimeDesc);
    CachedSongList cached = co_await collectCachedSongs(sort);
    if (!self || !m_args)
        co_return;
    // The subtitle is written into the page's own arguments, so routeArgs and the source's header
    // both carry the measured size from now on.
    m_args->pageSubTitle = localMusicSubtitle(cached.totalBytes);
    if (m_source)
        m_source->setHeaderArgs(m_args);
    installSongs(std::move(cached.songs));
    Q_EMIT changed();
}

QCoro::Task<SongListPageModel::StarredFetch>
SongListPageModel::fetchAllStarredSongs(std::shared_ptr<MusicServerApi> api)
{
    // The fetch starts as incomplete and stays so without a server or after an exception. Callers
    // must check the flag before they treat the songs as the full list.
    StarredFetch fetch;
    if (!api)
        co_return fetch;
    constexpr int pageSize = 500;
    SongQuery query;
    query.starredOnly = true;
    try {
        for (int start = 0;; start += pageSize) {
            // The first argument is the end of the range and the second its start: (500, 0), then
            // (1000, 500). Only an empty page ends the loop, so 1200 songs take four requests, the
            // last of them empty.
            const QList<Song> page = co_await api->getSongs(start + pageSize, start, query);
            if (page.isEmpty()) {
                fetch.complete = true;
                break;
            }
            for (const Song &song : page)
                fetch.songs.append(LibrarySong(song));
        }
    } catch (const std::exception &e) {
        logError(u"获取全部收藏歌曲失败: "_s + QString::fromUtf8(e.what()));
    }
    co_return fetch;
}

QCoro::Task<QList<LibrarySong>> SongListPageModel::refreshStarredSongs(SortType sort)
{
    const std::shared_ptr<MusicServerApi> api = pageServerApi();
    if (api && pageServerOnline()) {
        StarredFetch fetch = co_await fetchAllStarredSongs(api);
        if (fetch.complete) {
            // The server's record replaces the stored one, but the song
            // keeps its folder and the sync that wrote it, which the server's
            // copy does not carry.
            QStringList ids;
            for (const LibrarySong &song : fetch.songs)
                ids.append(song.id);
            const QList<LibrarySong> stored = co_await getLibrarySongsByIds(ids);
            // The map points into the stored list, which is const and outlives it. Changing or
            // moving that list while the map is in use would leave dangling pointers.
            QHash<QString, const LibrarySong *> byId;
            for (const LibrarySong &song : stored)
                byId.insert(song.id, &song);
            for (LibrarySong &song : fetch.songs)
                if (const LibrarySong *old = byId.value(song.id)) {
                    song.syncId = old->syncId;
                    song.folderId = old->folderId;
                }
            // Clearing comes first so that songs no longer starred on the server lose their star.
            // In the opposite order the stars just saved would be wiped.
            co_await clearAllSongStars();
            co_await saveLibrarySongs(fetch.songs);
        } else {
            // A partial list would clear the stars of every song it missed.
            logWarning(u"收藏歌曲未能全部获取，保留本地收藏（已获取 "_s +
                       QString::number(fetch.songs.size()) + u" 首）"_s);
        }
    }
    // The answer comes from the local library in every case, so an offline or failed refresh still
    // shows the stored stars in the wanted order.
    co_return co_await getStarredSongs(sort);
}

QCoro::Task<> SongListPageModel::refreshSuggestSongs()
{
    QPointer<SongListPageModel> self(this);
    const QString key = suggestionKey(true);
    if (!m_args)
        co_return;
    // The forced key becomes the page's id, and with it part of pageKey. A null key is stored as
    // empty text, so the id counts as present.
    m_args->id = key.isNull() ? u""_s : key;
    if (m_source) {
        m_source->setSourceId(m_args->id);
        m_source->setHeaderArgs(m_args);
    }
    QList<LibrarySong> songs =
        co_await suggestedSongs(key, sortSettings().suggestSongSortType, true);
    if (!self)
        co_return;
    installSongs(songs);
    // The home page gets the same songs, so both show one set after a refresh.
    setHomeSuggestedSongs(std::move(songs));
}

QString SongListPageModel::suggestionKey(bool force) const
{
    if (suggestionsHook())
        return suggestionsHook()->key(force);
    if (!m_homeData)
        return {};
    // The call is made for its effect: the key is read from dailyKey afterwards, and the returned
    // value is not used. Without a key the result is a null text.
    m_homeData->dailyRecommendKey(force);
    return m_homeData->dailyKey.value_or(QString());
}

QCoro::Task<QList<LibrarySong>> SongListPageModel::suggestedSongs(QString key, SortType sort,
                                                                  bool force) const
{
    if (suggestionsHook())
        co_return co_await suggestionsHook()->songs(std::move(key), sort, force);
    co_return co_await HomeDataNotifier::dailyRecommendedSongs(std::move(key), sort, force);
}

void SongListPageModel::setHomeSuggestedSongs(QList<LibrarySong> songs)
{
    if (suggestionsHook()) {
        suggestionsHook()->setHomeSongs(std::move(songs));
        return;
    }
    if (m_homeData)
        m_homeData->setHomeSuggestedSongs(std::move(songs));
}

void SongListPageModel::setHomeData(HomeDataNotifier *home)
{
    // The first notifier stays for the page's life; null and later ones are ignored.
    if (m_homeData || !home)
        return;
    m_homeData = home;
}

std::optional<SortType> SongListPageModel::sortTypeForSource() const
{
    // The leading colons are needed: inside the class the member of the same name hides the free
    // function.
    return ::sortTypeForSource(m_type, sortSettings());
}

PlayMode SongListPageModel::playModeForSource() const
{
    return ::playModeForSource(m_type, modeSettings());
}

void SongListPageModel::setPlayModeForSource(PlayMode mode)
{
    logInfo(u"播放模式切换至："_s + enumName(mode));
    if (pageKey().isEmpty() || !AppSettings::isLoaded())
        return;
    // The field is changed in the live settings, then saved, and only then is the source told. A
    // kind without a field stops here, with nothing saved.
    if (!setPlayModeField(m_type, mode, AppSettings::playMode()))
        return;
    savePlayModeSettings();
    if (m_source)
        m_source->setPlayMode(mode);
    Q_EMIT changed();
}

void SongListPageModel::setSortTypeForSource(SortType sort)
{
    if (!AppSettings::isLoaded() || !setSortTypeField(m_type, sort, AppSettings::sortType()))
        return;
    // The reload reads the sort from the settings again, so the new value has to be in place
    // before it starts.
    saveSortTypeSettings();
    load(false);
}

// With a star flag the rating is ignored and the album is starred or unstarred; without one the
// rating is sent. On success the album is fetched again and saved. The busy flag turns away a
// second call until this one has ended.
QCoro::Task<> SongListPageModel::rateAlbum(int rating, std::optional<bool> star,
                                           std::optional<QString> successText,
                                           std::optional<QString> failureText)
{
    const std::shared_ptr<MusicServerApi> api = pageServerApi();
    if (!m_album || !api || m_albumBusy)
        co_return;
    QPointer<SongListPageModel> self(this);
    const QString albumId = m_album->id;
    m_albumBusy = true;
    // The new rating shows at once, before the server has answered. A star change waits for the
    // album fetched afterwards.
    if (!star)
        m_album->rating = rating;
    Q_EMIT changed();
    try {
        ItemIds ids;
        ids.albumId = albumId;
        // The lambda captures nothing and takes its values as parameters, which the coroutine
        // keeps for itself. Captures would belong to the lambda object and could be gone after a
        // wait.
        const auto request = [](std::shared_ptr<MusicServerApi> server, int value,
                                std::optional<bool> starFlag, ItemIds item) -> QCoro::Task<> {
            if (!starFlag)
                co_await server->setRating(value, item);
            else if (*starFlag)
                co_await server->star(item);
            else
                co_await server->unstar(item);
        };
        const bool ok = co_await runWithErrorToast(request(api, rating, star, ids));
        if (ok) {
            std::optional<Album> fresh = co_await api->getAlbum(albumId);
            if (self && fresh) {
                LibraryAlbum album(*fresh);
                // The server's album lacks the local sync id and the cached cover, so both are
                // carried over from the held record before it is saved.
                if (m_album) {
                    album.syncId = m_album->syncId;
                    album.cachedCoverArtPath = m_album->cachedCoverArtPath;
                    album.cachedCoverArtMd5 = m_album->cachedCoverArtMd5;
                }
                co_await saveLibraryAlbum(album);
                if (!self)
                    co_return;
                m_album = album;
                if (successText)
                    showSuccessToast(*successText);
                m_albumBusy = false;
                Q_EMIT changed();
                // The event goes out last, when the library and this page already hold the new
                // album and the busy flag is clear. A listener that reads the album back finds the
                // new state.
                AppRuntime::eventBus().post(LibraryItemUpdatedEvent(album));
                co_return;
            }
        }
    } catch (const std::exception &e) {
        logError(u"评分失败："_s + QString::fromUtf8(e.what()));
    }
    // A failed request, an album that could not be fetched again and an exception all arrive here,
    // so the busy flag is released in each case.
    if (!self)
        co_return;
    if (failureText)
        showErrorToast(*failureText);
    m_albumBusy = false;
    Q_EMIT changed();
}

void SongListPageModel::rateAlbumStars(double stars)
{
    // Stars are scaled to the server's range and cut to a whole number. With a divisor of 2, 3.5
    // stars are sent as 7; with a divisor of 1 they would be sent as 3.
    const int rating = int(stars * ratingDivisor(serverType()));
    fireAndForget(rateAlbum(rating), u"评分失败："_s);
}

std::optional<LocateOffsets> SongListPageModel::locateCurrentSong() const
{
    if (!m_source || m_source->count() == 0)
        return std::nullopt;
    const int position = m_source->currentRow();
    // A negative row means the playing song is not among the visible ones, so there is nowhere to
    // scroll.
    if (position < 0)
        return std::nullopt;
    return locateOffsetsFor(position);
}

QVariant SongListPageModel::locate() const
{
    const std::optional<LocateOffsets> offsets = locateCurrentSong();
    // QML receives undefined when there is no need to scroll, so it must test the result before
    // reading the offsets.
    if (!offsets)
        return {};
    return QVariantMap{{u"list"_s, offsets->list}, {u"header"_s, offsets->header}};
}

void SongListPageModel::listScrolled(double offset)
{
    headerScrolled(headerOffsetForListScroll(offset));
}

void SongListPageModel::headerScrolled(double offset)
{
    // The comparison is strict: at 152 the title is still open, just above it the title collapses.
    const bool collapsed = offset > kSongListTitleCollapse;
    // Once the list has passed 160 the clamped offset no longer changes, so further scrolling
    // sends no signal.
    if (offset == m_headerOffset && collapsed == m_titleCollapsed)
        return;
    m_headerOffset = offset;
    m_titleCollapsed = collapsed;
    Q_EMIT headerChanged();
}

QString SongListPageModel::folderLocation(int row) const
{
    // While songs are being selected, a tap on a folder must not leave the page; the empty
    // location means "do not navigate".
    if (m_source && m_source->multiSelect())
        return QString();
    // The row number refers to the filtered rows as shown, so the same filtered list is built
    // here. An index into all children would open the wrong folder during a search.
    const QVariantList rows = folderRows();
    if (row < 0 || row >= rows.size())
        return QString();
    const QVariantMap folder = rows.at(row).toMap();
    SongListPageArgs args;
    args.type = songSourceTypeText(SongSourceType::folder);
    args.pageTitle = folder.value(u"name"_s).toString();
    args.pageSubTitle = u""_s;
    args.id = folder.value(u"id"_s).toString();
    return songListPageLocation(args);
}

void SongListPageModel::playAll()
{
    if (!m_source)
        return;
    // The source receives the remembered mode first, because playAll takes no mode of its own.
    m_source->setPlayMode(playModeForSource());
    m_source->playAll();
}

void SongListPageModel::setShuffle(bool shuffle)
{
    setPlayModeForSource(shuffle ? PlayMode::shuffle : PlayMode::all);
}

void SongListPageModel::chooseFilter(int action)
{
    if (!m_source)
        return;
    switch (FilterMenuAction(action)) {
    case FilterMenuAction::starred:
        m_source->setFilter(FilterCondition::favorite());
        break;
    case FilterMenuAction::multipleVersions:
        m_source->setFilter(FilterCondition::multipleVersions());
        break;
    case FilterMenuAction::rating:
    case FilterMenuAction::decade: {
        const QString sheet =
            FilterMenuAction(action) == FilterMenuAction::rating ? u"rating"_s : u"decade"_s;
        // The sheet opens after a short delay. The page is the timer's context, so a page closed
        // in the meantime requests no sheet.
        shellTimers().runAfter(std::chrono::milliseconds(sheetDelayMs), this,
                               [this, sheet] { Q_EMIT sheetRequested(sheet); });
        // No filter has been set yet, so changed is not sent; chooseStars or chooseDecade does
        // that once a row is picked.
        return;
    }
    case FilterMenuAction::clear:
        m_source->setFilter(std::nullopt);
        break;
    }
    Q_EMIT changed();
}

void SongListPageModel::chooseStars(int stars)
{
    if (!m_source)
        return;
    m_source->setFilter(FilterCondition::stars(stars));
    Q_EMIT changed();
}

void SongListPageModel::chooseDecade(int firstYear)
{
    if (!m_source)
        return;
    // The sheet passes the decade's first year, and the filter takes the range built from it.
    // decadeSheetRows later compares the range's lower end with its rows to set the tick.
    m_source->setFilter(FilterCondition::decade(YearRange::decadeOf(firstYear)));
    Q_EMIT changed();
}

void SongListPageModel::routeChanged()
{
    // The source offers a toggle here, so the check is needed: without it a route change would
    // switch selection on.
    if (m_source && m_source->multiSelect())
        m_source->toggleMultiSelect();
}

void SongListPageModel::replaceSong(const LibrarySong &song)
{
    // Only the first song with this id is replaced. For the lists held as rows m_songs is empty,
    // and the source alone updates its row.
    for (LibrarySong &held : m_songs)
        if (held.id == song.id) {
            held = song;
            break;
        }
    if (m_source)
        m_source->replaceSong(song);
    Q_EMIT changed();
}
