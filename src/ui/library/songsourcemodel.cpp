/*
 * Shows a view the filtered and searched part of the song rows it holds, and starts playing from
 * them. m_rows has the rows in list order, m_filtered caches the positions that pass the filter,
 * and m_visible has those that also pass the search; the row numbers of the view and of the
 * selection are positions in m_visible. load, setSongs and setRows raise m_generation, which makes
 * an older read drop its result, and they end in installRows, which changes rows in place, appends
 * or resets. Filter and search changes go through applyVisible, which resets the view only when
 * other rows come out. A tap or playAll goes to the play route, which by default hands
 * playSongList the rows or the full records.
 */
#include "songsourcemodel.h"

#include "core/appruntime.h"
#include "core/appsettings.h"
#include "core/events.h"
#include "core/localization.h"
#include "core/logging.h"
#include "core/tasks.h"
#include "core/utils.h"
#include "data/songlistqueries.h"
#include "data/songqueries.h"
#include "playback/playcommands.h"
#include "playback/playermanager.h"
#include "playback/playqueuemanager.h"
#include "servers/serverconnectionstate.h"
#include "servers/serverruntime.h"
#include "storage/playablefile.h"
#include "ui/appstate/appnotifiers.h"
#include "ui/appstate/currentsongnotifier.h"
#include "ui/appstate/globalflags.h"
#include "ui/overlay/viewplaycontext.h"

#include <QFile>
#include <QThread>
#include <QThreadPool>
#include <QtConcurrentMap>

#include <algorithm>
#include <numeric>

using namespace Qt::StringLiterals;

namespace {

QCoro::Task<> playThroughCommands(QPointer<SongSourceModel> model, std::optional<int> index);

SongSourceModel::PlayRoute &playRoute()
{
    static SongSourceModel::PlayRoute route = [](SongSourceModel &model, std::optional<int> index) {
        // The play runs on after this call returns, so it gets a guarded pointer and not the
        // reference.
        fireAndForget(playThroughCommands(QPointer<SongSourceModel>(&model), index),
                      u"播放列表失败："_s);
    };
    return route;
}

QString installedQueueId()
{
    // Without a queue the id is empty.
    const std::optional<QueueState> &state = PlayerManager::instance().queueManager().state();
    return state ? state->id : QString();
}

std::function<QString()> &queueIdReader()
{
    static std::function<QString()> reader = installedQueueId;
    return reader;
}

SortTypeSettings sortTypes()
{
    // The defaults serve until the settings are loaded.
    return AppSettings::isLoaded() ? AppSettings::sortType() : SortTypeSettings();
}

// The full records of a source type, in the order its rows were read.
QCoro::Task<QList<LibrarySong>> readFullSongs(std::optional<SongSourceType> type,
                                              std::optional<QString> id)
{
    if (!type)
        co_return {};
    // The sort is read at the time of this call. Full records fetched after a sort change can
    // therefore come in another order than the rows on screen, which is why songListPlayOf pairs
    // the two by id and not by position.
    const SortTypeSettings sorts = sortTypes();
    const QString key = id.value_or(QString());
    switch (*type) {
    case SongSourceType::allMusic:
        co_return co_await getAllLibrarySongs(sorts.allSongSortType);
    case SongSourceType::starredMusic:
        co_return co_await getStarredSongs(sorts.starredSongSortType);
    case SongSourceType::localMusic:
        co_return co_await getCachedSongs();
    case SongSourceType::suggest:
        co_return co_await getSuggestedSongs(key, sorts.suggestSongSortType);
    case SongSourceType::album:
        co_return co_await getAlbumSongs(key, sorts.albumSongSortType);
    case SongSourceType::songList:
        co_return co_await getSongListSongs(key, sorts.songListSongSortType);
    case SongSourceType::folder:
        co_return co_await getFolderSongs(key, sorts.folderSortType);
    case SongSourceType::artistSong:
        // Statements, not a conditional expression: g++ 12 frees the value
        // of a ?: that holds a co_await before the caller gets it.
        if (isBlank(id))
            co_return {};
        co_return co_await getArtistSongs(key);
    case SongSourceType::oftenPlayed:
        co_return co_await getMostPlayedSongs();
    case SongSourceType::recentlyPlayed:
        co_return co_await getRecentlyPlayedSongs();
    case SongSourceType::search:
        if (isBlank(id))
            co_return {};
        co_return co_await searchSongs(key);
    }
    co_return {};
}

// The long lists read as narrow rows first; the others are short and read whole.
bool readsRows(std::optional<SongSourceType> type)
{
    // A list of no kind is not a long one: it goes to readFullSongs, which gives it an empty list.
    return type == SongSourceType::allMusic || type == SongSourceType::starredMusic;
}

QCoro::Task<> playThroughCommands(QPointer<SongSourceModel> model, std::optional<int> index)
{
    if (!model)
        co_return;
    // Taken before the first wait, while the model is known to be there.
    std::shared_ptr<PlayListContext> context = viewPlayContext(model);
    // Rows that cover the list are enough to play from, so nothing more is read.
    if (model->holdsWholeRows()) {
        co_await playSongList(model->rowsPlay(), std::move(context), index);
        co_return;
    }
    // The rows as they stand at the tap; the full records come after.
    const QStringList ids = model->visibleSongIds();
    QList<LibrarySong> songs = co_await model->fullSongs();
    // The page may have closed during the read, and songListPlayOf needs a live model.
    if (!model || !context)
        co_return;
    co_await playSongList(songListPlayOf(*model, ids, std::move(songs)), std::move(context), index);
}

// Freeing a long list takes tens of milliseconds: a worker does it, off the UI
// loop. The texts it shares with other rows are counted atomically.
template <typename List> void disposeOffLoop(List &list)
{
    if (list.size() < 2000) {
        list = {};
        return;
    }
    // The exchange empties the caller's list at once, so it can be filled again while the worker
    // still frees the old content. The lambda is mutable so that the content goes in its body, on
    // the worker.
    QThreadPool::globalInstance()->start(
        [doomed = std::exchange(list, {})]() mutable { doomed = {}; });
}

QString tagText(const SongRow &row, bool localMusic)
{
    // A row of unknown size shows this text alone, without its suffix or bit rate.
    if (row.size <= 0)
        return pickText(u"未知时长"_s, u"Unknown Duration"_s);
    // A row with suffix "mp3", bit rate 320 and size text "8 MB" gives "mp3 320K 8 MB", and in the
    // local list "mp3 8 MB".
    QStringList tags;
    if (row.suffix && !row.suffix->isEmpty())
        tags << *row.suffix;
    if (!localMusic)
        tags << QString::number(row.bitRate) + u'K';
    if (row.sizeText)
        tags << *row.sizeText;
    return tags.join(u' ');
}

} // namespace

SongSourceModel::SongSourceModel(QObject *parent) : QAbstractListModel(parent)
{
    ServerConnectionState &state = AppRuntime::connectionState();
    m_offline = state.offline();
    // With the model as the context object, the connection ends when the model does.
    connect(&state, &ServerConnectionState::offlineChanged, this,
            [this, &state] { setOffline(state.offline()); });
    // The power save mode is read from the settings on each call and not held here, so any
    // settings change announces it again.
    m_settingsChanged = AppRuntime::eventBus().listen<SettingsChangedEvent>(
        this, [this](const SettingsChangedEvent &) { Q_EMIT powerSaveModeChanged(); });
}

SongSourceModel::~SongSourceModel()
{
    disposeOffLoop(m_rows);
    if (m_songs)
        disposeOffLoop(*m_songs);
    // The bar of a list that goes away in multi-select mode goes with it.
    if (m_multiSelect && m_bar && GlobalFlags::instance().multiSelectBar() == m_bar)
        GlobalFlags::instance().setMultiSelectBar(nullptr);
}

int SongSourceModel::rowCount(const QModelIndex &parent) const
{
    // The list is flat: a row has no children.
    return parent.isValid() ? 0 : count();
}

QVariant SongSourceModel::data(const QModelIndex &index, int role) const
{
    const SongRow *row = index.isValid() ? visibleRow(index.row()) : nullptr;
    if (!row)
        return {};
    // The song is marked only in the list the queue was made from; another list that holds the
    // same song leaves it unmarked.
    const bool current = m_queueSource && !m_currentSongId.isEmpty() && row->id == m_currentSongId;
    switch (role) {
    case SongIdRole:
        return row->id;
    case IndexTextRole:
        return compactCountText(index.row() + 1);
    case NumberTextRole:
        // An album shows the song's own track number, 1 when it has none; the other lists show the
        // position in the visible rows, counted from 1.
        return m_type == SongSourceType::album ? QString::number(row->track.value_or(1))
                                               : compactCountText(index.row() + 1);
    case DiscNumberRole:
        return m_type == SongSourceType::album ? row->discNumber.value_or(0) : 0;
    case TitleRole:
        return row->title;
    case SubtitleRole:
        return joinWithDash(row->artists, row->album);
    case TagTextRole:
        return tagText(*row, m_type == SongSourceType::localMusic);
    case UnknownSizeRole:
        return row->size <= 0;
    case StarredRole:
        // In the starred list the star would repeat what the list already says.
        return row->starred && m_type != SongSourceType::starredMusic;
    case DownloadedRole:
        return row->cachedFilePath.has_value();
    case UnplayedRole:
        return row->playCount <= 0;
    case CurrentRole:
        return current;
    case PlayingRole:
        return current && m_playing;
    case SelectedRole:
        return m_selected.contains(index.row());
    case PlayableRole:
        return isPlayable(index.row());
    default:
        return {};
    }
}

QHash<int, QByteArray> SongSourceModel::roleNames() const
{
    // Delegates bind to these names. A new role needs an entry here as well as a case in data.
    return {
        {SongIdRole, "songId"},         {IndexTextRole, "indexText"},
        {NumberTextRole, "numberText"}, {DiscNumberRole, "discNumber"},
        {TitleRole, "title"},           {SubtitleRole, "subtitle"},
        {TagTextRole, "tagText"},       {UnknownSizeRole, "unknownSize"},
        {StarredRole, "starred"},       {DownloadedRole, "downloaded"},
        {UnplayedRole, "unplayed"},     {CurrentRole, "current"},
        {PlayingRole, "playing"},       {SelectedRole, "selected"},
        {PlayableRole, "playable"},
    };
}

void SongSourceModel::componentComplete()
{
    // Looked up only now, once the QML object is built. A notifier that was set by hand before
    // stays.
    if (!m_currentSong)
        followCurrentSong(appNotifier<CurrentSongNotifier>(this));
}

void SongSourceModel::setType(std::optional<SongSourceType> type)
{
    if (type == m_type)
        return;
    m_type = type;
    Q_EMIT sourceChanged();
    // The type is part of the key that is compared with the queue's id.
    refreshQueueSource();
    // The rows stay as they are, but data answers these four roles by type. Reading the songs of
    // the new type is left to load.
    if (!m_rows.isEmpty())
        updateRowsRole({NumberTextRole, DiscNumberRole, TagTextRole, StarredRole});
}

QString SongSourceModel::typeText() const
{
    return m_type ? songSourceTypeText(*m_type) : QString();
}

void SongSourceModel::setTypeText(const QString &text)
{
    setType(songSourceTypeFromText(text));
}

void SongSourceModel::setSourceId(const QString &id)
{
    // An empty id is held as none, so that setting an empty text on a list without an id is no
    // change.
    const std::optional<QString> next = id.isEmpty() ? std::nullopt : std::optional(id);
    if (next == m_id)
        return;
    m_id = next;
    Q_EMIT sourceChanged();
    refreshQueueSource();
}

void SongSourceModel::setSearchText(const QString &text)
{
    if (text == m_searchText)
        return;
    // The rows carry their texts lower-cased already, so lowering the needle once makes the search
    // ignore case.
    const QString needle = text.toLower();
    // A longer text that holds the old one can only narrow what is shown.
    const bool narrowing = !m_needle.isEmpty() && needle.contains(m_needle);
    // The old needle is kept with the rows it found, before both are replaced.
    if (narrowing)
        m_typed.emplace_back(m_needle, m_visible);
    m_searchText = text;
    m_needle = needle;
    Q_EMIT searchTextChanged();
    // Back to a text typed on the way here: its rows are known.
    while (!m_typed.empty() && !needle.startsWith(m_typed.back().first))
        m_typed.pop_back();
    // Typing "a", "ab", "abc" leaves "a" and "ab" on the stack. Deleting one letter takes the rows
    // of "ab" from it without a search. Going from "abc" to "ax" instead drops "ab", keeps "a" for
    // a later step back, and searches anew.
    if (!narrowing && !m_typed.empty() && m_typed.back().first == needle) {
        std::vector<int> known = std::move(m_typed.back().second);
        m_typed.pop_back();
        applyVisible(std::move(known));
        return;
    }
    updateVisible(narrowing);
}

void SongSourceModel::setFilter(std::optional<FilterCondition> filter)
{
    if (filter == m_filter)
        return;
    m_filter = std::move(filter);
    // An empty m_filtered makes visiblePositions run the filter again. The kept search steps go
    // too, as their rows were found under the old filter.
    m_filtered.clear();
    m_typed.clear();
    updateVisible(false);
}

void SongSourceModel::setPlayMode(PlayMode mode)
{
    if (mode == m_playMode)
        return;
    // This changes no running queue; the next play started from the list carries the mode.
    m_playMode = mode;
    Q_EMIT playModeChanged();
}

void SongSourceModel::setRatingDivisor(int divisor)
{
    // A divisor set here is used in place of the current server's. The star filter depends on it,
    // so the cached positions are dropped.
    m_divisor = divisor;
    m_filtered.clear();
    m_typed.clear();
    updateVisible(false);
}

void SongSourceModel::followCurrentSong(CurrentSongNotifier *notifier)
{
    // Otherwise the former notifier would go on setting the current song here.
    if (m_currentSong)
        disconnect(m_currentSong, nullptr, this, nullptr);
    m_currentSong = notifier;
    if (!notifier)
        return;
    connect(notifier, &CurrentSongNotifier::currentSongIdChanged, this,
            [this, notifier] { setCurrentSongId(notifier->currentSongId()); });
    // The signal tells only of later changes, so the present song is taken over right away.
    setCurrentSongId(notifier->currentSongId());
}

void SongSourceModel::setCurrentSongId(const QString &id)
{
    m_currentSongId = id;
    // A new song may come from another list's queue, so the queue's id is read again with each
    // one.
    refreshQueueSource();
}

void SongSourceModel::setPlaying(bool playing)
{
    if (playing == m_playing)
        return;
    m_playing = playing;
    Q_EMIT nowPlayingChanged();
    // When the queue came from another list, no row here shows as playing and none needs a
    // repaint.
    if (m_queueSource)
        updateRowsRole({PlayingRole});
}

void SongSourceModel::setOffline(bool offline)
{
    if (offline == m_offline)
        return;
    m_offline = offline;
    Q_EMIT offlineChanged();
    // Online every row is playable; offline it depends on the song's file, so all rows are asked
    // again.
    updateRowsRole({PlayableRole});
}

bool SongSourceModel::powerSaveMode() const
{
    return AppSettings::isLoaded() ? AppSettings::theme().powerSaveMode
                                   : ThemeSettings().powerSaveMode;
}

void SongSourceModel::refreshQueueSource()
{
    // A list of no kind is never the queue's source. The signals below go out even when the answer
    // stays the same, since the current song may now be another row.
    m_queueSource = m_type && queueIdReader()() == key();
    Q_EMIT nowPlayingChanged();
    updateRowsRole({CurrentRole, PlayingRole});
}

void SongSourceModel::setSongs(QList<LibrarySong> songs)
{
    ++m_generation; // a read still running is overtaken
    setLoading(false);
    // The rows are made before the songs are moved away below.
    QList<SongRow> rows = songRowsFromSongs(songs);
    if (m_songs)
        disposeOffLoop(*m_songs);
    m_songs = std::move(songs);
    installRows(std::move(rows), true);
}

void SongSourceModel::setRows(QList<SongRow> rows, bool complete)
{
    ++m_generation;
    setLoading(false);
    // Full records of the former list must not be played for the new rows. Without them fullSongs
    // reads from the library.
    m_songs.reset();
    installRows(std::move(rows), complete);
}

// Returns false when the song is not in this list; then nothing is changed.
bool SongSourceModel::replaceSong(const LibrarySong &song)
{
    qsizetype at = -1;
    for (qsizetype i = 0; i < m_rows.size() && at < 0; ++i)
        if (m_rows.at(i).id == song.id)
            at = i;
    if (at < 0)
        return false;
    m_rows[at] = songRowsFromSongs({song}).constFirst();
    // The held records follow the row, or fullSongs would hand out the old song.
    if (m_songs)
        for (LibrarySong &held : *m_songs)
            if (held.id == song.id) {
                held = song;
                break;
            }
    if (m_filter) {
        // A star or a rating may move the song in or out of the filter.
        m_filtered.clear();
        m_typed.clear();
        updateVisible(false);
    }
    // Looked for after the filter ran, because the song may have another row by now or none. A
    // song out of view needs no signal.
    for (size_t k = 0; k < m_visible.size(); ++k)
        if (m_visible[k] == int(at)) {
            Q_EMIT dataChanged(index(int(k)), index(int(k)));
            break;
        }
    return true;
}

void SongSourceModel::updateChangedRows(const QList<int> &positions)
{
    // The positions are places in m_rows and must ascend, since they are searched by halves below.
    if (positions.isEmpty())
        return;
    if (m_filter || !m_needle.isEmpty()) {
        // A changed row may pass the filter or the search now, or no more.
        m_filtered.clear();
        m_typed.clear();
        const std::vector<int> next = visiblePositions(false);
        // When other rows pass now, the reset in applyVisible repaints everything; when the same
        // rows pass, the changed ones are signalled singly.
        if (next != m_visible) {
            applyVisible(next);
            return;
        }
    }
    // The view counts visible rows, not places in m_rows: with visible [1, 3, 8] and changed [3,
    // 8], rows 1 and 2 are signalled.
    for (size_t k = 0; k < m_visible.size(); ++k)
        if (std::binary_search(positions.begin(), positions.end(), m_visible[k]))
            Q_EMIT dataChanged(index(int(k)), index(int(k)));
}

const SongRow *SongSourceModel::visibleRow(int index) const
{
    if (index < 0 || size_t(index) >= m_visible.size())
        return nullptr;
    // The pointer leads into m_rows and holds only until the rows are next changed or replaced.
    return &m_rows.at(m_visible[size_t(index)]);
}

SongSource SongSourceModel::songSource() const
{
    // A list that holds only rows gives a source without songs; fullSongs is the way to those.
    SongSource source =
        initSongSource(m_type, m_songs.value_or(QList<LibrarySong>()), m_id, m_headerArgs);
    source.searchText = m_searchText;
    source.filter = m_filter;
    source.playMode = m_playMode;
    source.multiSelect = m_multiSelect;
    source.selectedIndexes = m_selected;
    return source;
}

void SongSourceModel::load()
{
    // The number is raised before the read starts, so of several loads only the last one installs
    // its rows.
    fireAndForget(loadRows(++m_generation), u"读取歌曲列表失败："_s);
}

QCoro::Task<> SongSourceModel::loadRows(quint64 generation)
{
    // The model may be destroyed while a read is awaited; this pointer tells after each wait.
    QPointer<SongSourceModel> self(this);
    setLoading(true);
    // Type and id are copied, so the whole read works with the values it started with.
    const std::optional<SongSourceType> type = m_type;
    const std::optional<QString> id = m_id;
    if (readsRows(type)) {
        const SortTypeSettings sorts = sortTypes();
        const bool all = type == SongSourceType::allMusic;
        const SortType sort = all ? sorts.allSongSortType : sorts.starredSongSortType;
        // Both reads are issued at once: the worker answers the first page
        // while the whole list is still to be read. A list on screen is read
        // again whole: its first page alone would drop the rows the user has
        // scrolled to.
        std::optional<QCoro::Task<QList<SongRow>>> page;
        if (m_rows.isEmpty())
            page.emplace(all ? getAllSongRows(sort, firstPageSize)
                             : getStarredSongRows(sort, firstPageSize));
        QCoro::Task<QList<SongRow>> whole = all ? getAllSongRows(sort) : getStarredSongRows(sort);
        if (page) {
            QList<SongRow> first = co_await std::move(*page);
            // The pointer is tested first, as m_generation belongs to the object that may be gone.
            // An overtaken read leaves the loading flag alone: it belongs to whoever raised the
            // generation.
            if (!self || generation != m_generation)
                co_return;
            // These rows come without full records, and any held from before belong to the former
            // rows.
            m_songs.reset();
            installRows(std::move(first), false);
        }
        QList<SongRow> rows = co_await std::move(whole);
        if (!self || generation != m_generation)
            co_return;
        m_songs.reset();
        installRows(std::move(rows), true);
    } else {
        QList<LibrarySong> songs = co_await readFullSongs(type, id);
        if (!self || generation != m_generation)
            co_return;
        QList<SongRow> rows = songRowsFromSongs(songs);
        m_songs = std::move(songs);
        installRows(std::move(rows), true);
    }
    setLoading(false);
}

QCoro::Task<QList<LibrarySong>> SongSourceModel::fullSongs()
{
    if (m_songs) {
        // A copy: the task's result is moved from what co_return names, and
        // the held songs must stay for the next caller.
        QList<LibrarySong> songs = *m_songs;
        co_return songs;
    }
    // The result is not kept, so each call reads again. Type and id are passed by value, and the
    // model is not touched after the wait.
    co_return co_await readFullSongs(m_type, m_id);
}

void SongSourceModel::installRows(QList<SongRow> rows, bool complete)
{
    m_rowsComplete = complete;
    const qsizetype shown = m_rows.size();
    // The kept search steps are positions in the old rows.
    m_typed.clear();
    // The whole list after its first page: when the page is its beginning,
    // the rest is appended and the view keeps its place.
    bool extends = shown > 0 && !m_filter && m_needle.isEmpty() && rows.size() >= shown &&
                   m_visible.size() == size_t(shown);
    // The songs must match one by one from the start. One differing id, like any filter, search
    // text or hidden row, leads to the reset below.
    for (qsizetype i = 0; extends && i < shown; ++i)
        extends = rows.at(i).id == m_rows.at(i).id;
    if (extends && rows.size() == shown) {
        // The same songs read again (a favourite or a play changed): the
        // rows that differ change in place, and the view keeps its place.
        QList<int> changed;
        // Whole rows are compared, and the positions come out ascending, as updateChangedRows
        // needs them.
        for (qsizetype i = 0; i < shown; ++i)
            if (!(rows.at(i) == m_rows.at(i)))
                changed.append(int(i));
        disposeOffLoop(m_rows);
        // The new rows must be in place before any signal, because the view reads them back
        // through data at once.
        m_rows = std::move(rows);
        updateChangedRows(changed);
    } else if (extends) {
        disposeOffLoop(m_rows);
        m_rows = std::move(rows);
        // No filter is set on this path, so the positions are simply 0 to n - 1.
        m_filtered.resize(size_t(m_rows.size()));
        std::iota(m_filtered.begin(), m_filtered.end(), 0);
        if (m_rows.size() > shown) {
            // If 200 rows were shown and 5000 came, rows 200 to 4999 are announced. Swapping
            // m_rows beforehand does no harm: the view reaches rows through m_visible, which grows
            // only between the two calls, and the rows shown so far are the same songs.
            beginInsertRows({}, int(shown), int(m_rows.size()) - 1);
            m_visible = m_filtered;
            endInsertRows();
        }
    } else {
        beginResetModel();
        disposeOffLoop(m_rows);
        m_rows = std::move(rows);
        // The filter and the search text stay in force and are applied to the new rows within the
        // reset.
        m_filtered.clear();
        m_visible = visiblePositions(false);
        endResetModel();
    }
    Q_EMIT countChanged();
    // A selection is made of positions, and those past the new end would point at no row.
    setSelection(selectionWithin(m_selected, count()));
    // Listeners can tell a first page from the whole list by the flag.
    Q_EMIT rowsLoaded(complete);
}

std::vector<int> SongSourceModel::visiblePositions(bool narrowing)
{
    const int divisor = m_divisor ? *m_divisor : currentRatingDivisor();
    // Empty means not worked out yet. A filter that no row passes also leaves it empty, and then
    // the rows are gone through again on the next call.
    if (m_filtered.empty() && !m_rows.isEmpty()) {
        m_filtered.reserve(size_t(m_rows.size()));
        for (int i = 0; i < m_rows.size(); ++i) {
            const SongRow &row = m_rows.at(i);
            if (passesFilter(m_filter, divisor, {row.title, row.rating, row.year, row.starred}))
                m_filtered.push_back(i);
        }
    }
    if (m_needle.isEmpty())
        return m_filtered;
    // Narrowing looks only at the rows shown now. That is right only if m_visible was found under
    // the same filter with a text the new needle contains: a row without "ab" can't have "abc".
    const std::vector<int> &from = narrowing ? m_visible : m_filtered;
    const QString needle = m_needle;
    const QList<SongRow> &rows = m_rows;
    // The search reads shared data and writes only to the list it is given, so several threads can
    // run it at once without a lock.
    const auto search = [&](size_t begin, size_t end, std::vector<int> &found) {
        for (size_t k = begin; k < end; ++k) {
            const SongRow &row = rows.at(from[k]);
            if (passesSearch(needle, row.titleLower, row.artistsLower, row.albumLower))
                found.push_back(from[k]);
        }
    };
    std::vector<int> next;
    const size_t n = from.size();
    // Below 20000 rows one pass on this thread does; above that, up to four parts, fewer where the
    // machine has fewer threads.
    const int parts = n < 20000 ? 1 : std::clamp(QThread::idealThreadCount(), 1, 4);
    if (parts == 1) {
        next.reserve(n);
        search(0, n, next);
        return next;
    }
    // A keystroke over a whole long list: its parts are searched side by
    // side and put together in order.
    std::vector<std::vector<int>> found(static_cast<size_t>(parts));
    std::vector<int> indexes(static_cast<size_t>(parts));
    std::iota(indexes.begin(), indexes.end(), 0);
    // The call returns only when all parts are done, so the rows and the needle can't change under
    // the workers. Each part ends where the next begins: 20001 rows in four parts split at 5000,
    // 10000 and 15000, and the last one takes the odd row.
    QtConcurrent::blockingMap(indexes, [&](int part) {
        search(n * size_t(part) / size_t(parts), n * size_t(part + 1) / size_t(parts),
               found[size_t(part)]);
    });
    size_t total = 0;
    for (const std::vector<int> &part : found)
        total += part.size();
    next.reserve(total);
    // Joining in part order keeps the positions ascending, which is the list's order, whichever
    // worker finished first.
    for (const std::vector<int> &part : found)
        next.insert(next.end(), part.begin(), part.end());
    return next;
}

void SongSourceModel::updateVisible(bool narrowing)
{
    applyVisible(visiblePositions(narrowing));
}

void SongSourceModel::applyVisible(std::vector<int> next)
{
    // When a keystroke changes nothing, the view keeps its scroll position.
    if (next == m_visible)
        return;
    // A new visible list is one change of the whole list.
    beginResetModel();
    m_visible = std::move(next);
    endResetModel();
    Q_EMIT countChanged();
    // Done after the reset, when count gives the new number of rows.
    setSelection(selectionWithin(m_selected, count()));
}

void SongSourceModel::updateRowsRole(const QList<int> &roles)
{
    // Without rows there is no first or last index to name.
    if (m_visible.empty())
        return;
    Q_EMIT dataChanged(index(0), index(count() - 1), roles);
}

void SongSourceModel::setSelection(QList<int> selection)
{
    // Not QList's ==: on two empty lists it hands memcmp a null pointer.
    if (std::equal(selection.cbegin(), selection.cend(), m_selected.cbegin(), m_selected.cend()))
        return;
    m_selected = std::move(selection);
    Q_EMIT selectionChanged();
    updateRowsRole({SelectedRole});
}

void SongSourceModel::setLoading(bool loading)
{
    if (loading == m_loading)
        return;
    m_loading = loading;
    Q_EMIT loadingChanged();
}

bool SongSourceModel::isPlayable(int index) const
{
    const SongRow *row = visibleRow(index);
    if (!row)
        return false;
    // Online no file is looked for, which keeps scrolling free of disk access.
    if (!m_offline)
        return true;
    PlayableItem item;
    item.id = row->id;
    if (row->suffix)
        item.suffix = *row->suffix;
    item.cachedFilePath = row->cachedFilePath;
    item.size = row->size;
    // Offline the disk is asked on each call, so a file that was deleted or arrived meanwhile is
    // seen the next time the row is read.
    return QFile::exists(playableFilePath(item));
}

int SongSourceModel::currentRow() const
{
    // The result is a visible row, or -1 when the queue came from another list, nothing is
    // current, or the filter or search hides the song.
    if (!m_queueSource || m_currentSongId.isEmpty())
        return -1;
    for (size_t i = 0; i < m_visible.size(); ++i)
        if (m_rows.at(m_visible[i]).id == m_currentSongId)
            return int(i);
    return -1;
}

bool SongSourceModel::tap(int index)
{
    if (!visibleRow(index))
        return false;
    // In this mode a tap selects, even on a row that can't be played now. Outside it such a row is
    // refused with false and nothing starts.
    if (m_multiSelect) {
        toggleSelected(index);
        Q_EMIT rowSelectionChanged(index);
        return true;
    }
    if (!isPlayable(index))
        return false;
    playRoute()(*this, index);
    return true;
}

void SongSourceModel::playAll()
{
    if (m_rows.isEmpty())
        return;
    // No index says that no single row was picked.
    playRoute()(*this, std::nullopt);
}

void SongSourceModel::toggleMultiSelect(QQmlComponent *bar)
{
    m_multiSelect = !m_multiSelect;
    if (!m_multiSelect) {
        // Cleared directly and not through setSelection, since the signals for the selection go
        // out below in either case.
        m_selected.clear();
        // Another list may have put up its own bar since; that one is left alone. A list that
        // holds no bar takes down whichever is shown.
        if (!m_bar || GlobalFlags::instance().multiSelectBar() == m_bar)
            GlobalFlags::instance().setMultiSelectBar(nullptr);
        m_bar = nullptr;
    } else {
        // The last list to enter the mode owns the bar.
        m_bar = bar;
        GlobalFlags::instance().setMultiSelectBar(bar);
    }
    Q_EMIT selectionChanged();
    updateRowsRole({SelectedRole});
}

void SongSourceModel::toggleSelected(int index)
{
    if (!visibleRow(index))
        return;
    setSelection(toggledSelection(m_selected, index));
}

void SongSourceModel::toggleSelectAll()
{
    setSelection(toggledSelectAll(m_selected, count()));
}

QStringList SongSourceModel::selectedSongIds() const
{
    QStringList ids;
    // The ids follow the order in which the rows were selected, not their order on screen.
    for (int index : m_selected)
        if (const SongRow *row = visibleRow(index))
            ids.append(row->id);
    return ids;
}

QStringList SongSourceModel::visibleSongIds() const
{
    QStringList ids;
    ids.reserve(count());
    for (int i = 0; i < count(); ++i)
        ids.append(visibleRow(i)->id);
    return ids;
}

SongListPlay songListPlayOf(const SongSourceModel &model, QStringList visibleIds,
                            QList<LibrarySong> songs)
{
    SongListPlay play;
    play.type = model.type();
    play.key = model.key();
    play.playMode = model.playMode();
    play.pageArgs = model.songSource().headerArgs;
    play.songs = std::move(songs);
    // The rows reach the full records by id: a song that left the library
    // since its row was read is not played.
    auto positions = std::make_shared<QHash<QString, qsizetype>>();
    positions->reserve(play.songs.size());
    // Going backwards lets the first of several songs with the same id win, because a later insert
    // replaces the earlier one: for ids [a, b, a] the entry of a ends at 0.
    for (qsizetype i = play.songs.size() - 1; i >= 0; --i)
        positions->insert(play.songs.at(i).id, i);
    // The function holds the songs, the ids and the index itself, so it works on after the model
    // is gone. Row 3 is looked up as the fourth id seen at the tap, whatever the filter shows by
    // then.
    play.visibleSong = [songs = play.songs, ids = std::move(visibleIds),
                        positions](int row) -> std::optional<LibrarySong> {
        if (row < 0 || row >= ids.size())
            return std::nullopt;
        const auto found = positions->constFind(ids.at(row));
        // This is the song that has left the library: its row gives none.
        if (found == positions->cend())
            return std::nullopt;
        return songs.at(*found);
    };
    return play;
}

SongListPlay SongSourceModel::rowsPlay() const
{
    SongListPlay play;
    play.type = m_type;
    play.key = key();
    play.playMode = m_playMode;
    play.pageArgs = m_headerArgs;
    play.rows = m_rows;
    // The visible positions are copied, so later typing or filtering does not shift the rows of a
    // play under way. With visible [4, 9], row 1 gives place 9 in play.rows.
    play.visibleRowIndex = [visible = m_visible](int row) -> std::optional<qsizetype> {
        if (row < 0 || size_t(row) >= visible.size())
            return std::nullopt;
        return visible[size_t(row)];
    };
    return play;
}

void SongSourceModel::setPlayRoute(PlayRoute route)
{
    // One route serves all models, so this changes how each of them plays.
    playRoute() = std::move(route);
}

QString SongSourceModel::queueId()
{
    return queueIdReader()();
}

void SongSourceModel::setQueueIdReader(std::function<QString()> reader)
{
    // An empty reader brings back the id of the real queue.
    queueIdReader() = reader ? std::move(reader) : installedQueueId;
}
