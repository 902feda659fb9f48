/*
 * Mirrors the engine's play order as list rows and turns taps on those rows into engine calls.
 * Queue and audio-info events lead to sync(), which compares the new order with m_rows, tells the
 * view about the differences and ends with queueChanged. Taps and removals name a row and an item
 * id, which positionOf() checks against the live queue, since it may be ahead of the rows on
 * screen. Nothing here edits the rows directly: an action changes the engine, and the event that
 * follows brings the change back through sync().
 */
#include "playqueuemodel.h"

#include "core/appsettings.h"
#include "core/localization.h"
#include "playback/player.h"
#include "playback/playermanager.h"
#include "playback/playqueuemanager.h"
#include "playback/queuestate.h"
#include "servers/serverconnectionstate.h"
#include "servers/serverruntime.h"

#include <QPointer>

#include <cmath>

using namespace Qt::StringLiterals;

// With 50 px rows and a 420 px viewport, 9 rows count as visible, a partly shown one included. Of
// 20 rows, current row 5 gives 250, its own top. Row 15 has only 5 rows from itself to the end, so
// the offset backs up 8 rows: 750 - 400 = 350, plus the inset.
std::optional<double> queueScrollOffset(double rowHeight, double viewportHeight,
                                        std::optional<int> current, int count, double bottomInset)
{
    // The row height test also guards the division below, as a view may ask before it has measured
    // a row.
    if (!current || *current < 0 || count <= 0 || rowHeight <= 0)
        return std::nullopt;
    const int visible = int(std::ceil(viewportHeight / rowHeight));
    const int c = *current;
    double offset = rowHeight * c;
    if (count - c < visible)
        offset = offset - rowHeight * (visible - 1) + bottomInset;
    return offset;
}

// `all` leaves the switch and shares the final return, so an int cast to a PlayMode outside the
// enum also reads as sequential play.
QString playModeName(PlayMode mode)
{
    switch (mode) {
    case PlayMode::shuffle:
        return pickText(u"随机播放"_s, u"Shuffle Play"_s);
    case PlayMode::one:
        return pickText(u"单曲循环"_s, u"Single Loop"_s);
    case PlayMode::all:
        break;
    }
    return pickText(u"顺序播放"_s, u"Sequential Play"_s);
}

PlayQueueModel::PlayQueueModel(QObject *parent) : PlayQueueModel(PlayerManager::instance(), parent)
{
}

// Keeps a reference to the manager, which must outlive the model. The playing flag and the rows
// are read once at the end, because the connections report only later changes.
PlayQueueModel::PlayQueueModel(PlayerManager &manager, QObject *parent)
    : QAbstractListModel(parent), m_manager(manager)
{
    connect(&manager.queueManager().events(), &PlayerEvents::queue, this, [this] { sync(); });
    connect(&manager.queueManager().events(), &PlayerEvents::audioInfo, this, [this] { sync(); });
    connect(&manager.events(), &PlayerEvents::playing, this, [this](bool playing) {
        if (playing == m_playing)
            return;
        m_playing = playing;
        Q_EMIT playingChanged();
    });
    if (AppRuntime::hasConnectionState()) {
        // Playability depends on the connection as well as the queue, so a switch between online
        // and offline repaints that one role on all rows. An empty list is skipped because it has
        // no first or last index to name.
        connect(&AppRuntime::connectionState(), &ServerConnectionState::offlineChanged, this,
                [this] {
                    if (!m_rows.isEmpty())
                        Q_EMIT dataChanged(index(0), index(int(m_rows.size()) - 1), {PlayableRole});
                });
    }
    if (const Player *output = manager.playerFor())
        m_playing = output->playing();
    sync();
}

int PlayQueueModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QHash<int, QByteArray> PlayQueueModel::roleNames() const
{
    return {{ItemIdRole, "itemId"},
            {TitleRole, "title"},
            {ArtistRole, "artist"},
            {CurrentRole, "current"},
            {PlayableRole, "playable"}};
}

QVariant PlayQueueModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const QueueItem &item = m_rows.at(index.row());
    switch (role) {
    case ItemIdRole:
        return item->id;
    case Qt::DisplayRole:
    case TitleRole:
        return item->title;
    case ArtistRole:
        return item->artist;
    case CurrentRole:
        return index.row() == m_current;
    case PlayableRole:
        return playableAt(index.row());
    default:
        return {};
    }
}

// False until the settings are loaded. The property is CONSTANT, so a binding does not follow a
// later change.
bool PlayQueueModel::powerSaveMode() const
{
    return AppSettings::isLoaded() && AppSettings::theme().powerSaveMode;
}

bool PlayQueueModel::offline() const
{
    return AppRuntime::hasConnectionState() && AppRuntime::connectionState().offline();
}

// Online, every row is playable and no file is looked up. Offline, the first answer for an id is
// kept in m_localFile, a `false` included, so a file that arrives later does not change it while
// this model lives. Rows holding the same song share one answer. `row` must be within m_rows;
// callers check that first.
bool PlayQueueModel::playableAt(int row) const
{
    if (!offline())
        return true;
    const QueueItem &item = m_rows.at(row);
    const auto known = m_localFile.constFind(item->id);
    if (known != m_localFile.cend())
        return *known;
    const NavigationRules rules = queueNavigationRules();
    // Without a rule to ask, an item counts as having no local file.
    const bool local = rules.hasLocalFile && rules.hasLocalFile(item);
    m_localFile.insert(item->id, local);
    return local;
}

// Keeps the rows in step with the queue by the smallest change: the rows
// before and after the changed stretch stay (and repaint only when their item
// changed), the stretch is replaced in place when its length holds, else
// removed and inserted.
void PlayQueueModel::sync()
{
    const std::optional<QueueState> &state = m_manager.queueManager().state();
    const QList<QueueItem> next =
        state ? m_manager.queueManager().orderedItems() : QList<QueueItem>();
    const int oldCount = int(m_rows.size());
    const int newCount = int(next.size());

    // Ids are matched from both ends and what is left is the changed stretch. From A B C D to A C
    // D the prefix is 1 and the suffix 2, leaving one old row and no new one: row 1 is removed.
    int prefix = 0;
    while (prefix < oldCount && prefix < newCount && m_rows.at(prefix)->id == next.at(prefix)->id)
        ++prefix;
    // The suffix stops where the prefix ended, so a repeated song is not counted twice. From A A
    // to A the prefix takes the one new row, the suffix stays 0 and one row is removed.
    int suffix = 0;
    while (suffix < oldCount - prefix && suffix < newCount - prefix &&
           m_rows.at(oldCount - 1 - suffix)->id == next.at(newCount - 1 - suffix)->id)
        ++suffix;
    const int oldMiddle = oldCount - prefix - suffix;
    const int newMiddle = newCount - prefix - suffix;

    const int oldCurrent = m_current;
    int newCurrent = state && state->currentIndex ? *state->currentIndex : -1;
    // An index past the rows becomes -1, so m_current does not point beyond the list.
    if (newCurrent >= newCount)
        newCurrent = -1;

    // Rows kept at both ends whose item changed in place (a fresh cover or
    // lyric does not show here, a new title does).
    QList<int> changed;
    // Must run before m_rows is replaced, as it needs the old item beside the new one. Rows are
    // noted by their new position because the signals go out after the replacement.
    const auto compareKept = [&](int oldRow, int newRow) {
        const QueueItem &a = m_rows.at(oldRow);
        const QueueItem &b = next.at(newRow);
        if (a->title != b->title || a->artist != b->artist)
            changed << newRow;
    };
    for (int r = 0; r < prefix; ++r)
        compareKept(r, r);
    for (int k = 0; k < suffix; ++k)
        compareKept(oldCount - 1 - k, newCount - 1 - k);

    // Equal lengths need no structural signals: A B C D to A C B D repaints rows 1 and 2. Both
    // members are set before the signal, since a view may call data() from inside it.
    if (oldMiddle == newMiddle) {
        m_rows = next;
        m_current = newCurrent;
        if (newMiddle > 0)
            Q_EMIT dataChanged(index(prefix), index(prefix + newMiddle - 1));
    } else {
        // Removal comes before insertion, so `prefix` is the right place for both. Each change to
        // m_rows sits between its begin and end call, as Qt requires for the row count to agree
        // with what views were told.
        if (oldMiddle > 0) {
            beginRemoveRows({}, prefix, prefix + oldMiddle - 1);
            m_rows.remove(prefix, oldMiddle);
            endRemoveRows();
        }
        if (newMiddle > 0) {
            beginInsertRows({}, prefix, prefix + newMiddle - 1);
            for (int r = 0; r < newMiddle; ++r)
                m_rows.insert(prefix + r, next.at(prefix + r));
            endInsertRows();
        }
        m_rows = next; // the same items; shares the engine's list again
        m_current = newCurrent;
    }
    for (int row : std::as_const(changed))
        Q_EMIT dataChanged(index(row), index(row), {TitleRole, ArtistRole});
    // When a song is inserted above current row 3, the mark goes to row 4 and both rows repaint
    // that role. An old position beyond the new end has no row left to repaint.
    if (oldCurrent != newCurrent) {
        // A row that moved keeps its old current mark only when it stayed put.
        if (oldCurrent >= 0 && oldCurrent < newCount && oldCurrent != newCurrent)
            Q_EMIT dataChanged(index(oldCurrent), index(oldCurrent), {CurrentRole});
        if (newCurrent >= 0)
            Q_EMIT dataChanged(index(newCurrent), index(newCurrent), {CurrentRole});
        Q_EMIT currentIndexChanged();
    }
    if (oldCount != newCount)
        Q_EMIT countChanged();
    const int mode = state ? int(state->playMode) : int(PlayMode::all);
    if (mode != m_playMode) {
        m_playMode = mode;
        Q_EMIT playModeChanged();
    }
    // Sent on every sync, even when nothing differed, and last, so a listener finds rows, current
    // position, count and mode already updated.
    Q_EMIT queueChanged();
}

double PlayQueueModel::scrollOffset(double rowHeight, double viewportHeight,
                                    double bottomInset) const
{
    const std::optional<int> current = m_current >= 0 ? std::optional(m_current) : std::nullopt;
    return queueScrollOffset(rowHeight, viewportHeight, current, count(), bottomInset).value_or(-1);
}

// Searches the engine's live order, not m_rows, so the result can lie beyond the rows shown. With
// the song at 2 and 9, a stale row 8 resolves to 9; at equal distance the lower position wins,
// because only a strictly nearer one replaces it.
int PlayQueueModel::positionOf(int row, const QString &itemId) const
{
    const std::optional<QueueState> &state = m_manager.queueManager().state();
    if (!state || itemId.isEmpty())
        return -1;
    const QList<QueueItem> &ordered = m_manager.queueManager().orderedItems();
    if (row >= 0 && row < ordered.size() && ordered.at(row)->id == itemId)
        return row;
    // The row went stale: the nearest place the same song holds now.
    int best = -1;
    for (int p = 0; p < ordered.size(); ++p) {
        if (ordered.at(p)->id == itemId && (best < 0 || std::abs(p - row) < std::abs(best - row)))
            best = p;
    }
    return best;
}

// Starts the coroutine without waiting for it. The lambda captures nothing: its arguments are
// copied into the coroutine's frame, whereas captures would die with the temporary lambda at the
// first suspension.
void PlayQueueModel::tapRow(int row, const QString &itemId)
{
    [](QPointer<PlayQueueModel> self, int tappedRow, QString tappedId) -> QCoro::Task<> {
        if (self)
            co_await self->playQueueRowTap(tappedRow, std::move(tappedId));
    }(this, row, itemId);
}

// A tap on the current row toggles play and pause. A tap on another row pauses the output, skips
// to that position and then plays.
QCoro::Task<> PlayQueueModel::playQueueRowTap(int row, QString itemId)
{
    const QPointer<PlayQueueModel> alive(this);
    PlayerManager *manager = &m_manager;
    int position = positionOf(row, itemId);
    // positionOf() answers from the engine while playableAt() indexes m_rows, hence the extra
    // check against the row count.
    if (position < 0 || position >= m_rows.size() || !playableAt(position))
        co_return;
    const std::optional<QueueState> &state = manager->queueManager().state();
    Player *output = manager->playerFor();
    if (state && state->currentIndex == position) {
        if (output)
            co_await output->togglePlayPause();
        co_return;
    }
    if (output)
        co_await output->pause();
    // The queue may have moved while the output paused.
    position = positionOf(position, itemId);
    if (position < 0)
        co_return;
    co_await manager->queueManager().skipToQueueIndex(position);
    // The player is asked for again instead of reusing `output`, which was fetched before the
    // awaits.
    if (Player *after = manager->playerFor())
        co_await after->play();
    Q_UNUSED(alive);
}

// The coroutine holds the queue manager and the position but not this model, so the removal does
// not depend on the sheet staying open.
void PlayQueueModel::removeRow(int row, const QString &itemId)
{
    const int position = positionOf(row, itemId);
    if (position < 0)
        return;
    // Not awaited: the queue event that follows updates the rows.
    [](QPointer<PlayQueueManager> queue, int at) -> QCoro::Task<> {
        if (queue)
            co_await queue->removeQueueItem(at);
    }(&m_manager.queueManager(), position);
}

// m_playMode is left alone here; sync() takes the new mode from the queue state.
void PlayQueueModel::cyclePlayMode()
{
    m_manager.queueManager().setPlayMode(std::nullopt, true);
}
