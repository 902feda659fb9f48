/*
 * Feeds the cards that compare the copies of one song. The route's song ids are turned into
 * library songs and playlist counts, ranked, and handed to apply(), which swaps in the candidates,
 * commands and highlights together. These three lists run parallel, so one row number addresses
 * all of them, and card actions start from a row as well. Both database calls suspend, so the
 * loading code holds the model through a guarded pointer and drops results that a newer load has
 * overtaken.
 */
#include "duplicatedetailmodel.h"

#include "core/localization.h"
#include "core/logging.h"
#include "core/tasks.h"
#include "core/utils.h"
#include "data/songlistqueries.h"
#include "data/songqueries.h"
#include "librarytools.h"
#include "playback/playcommands.h"
#include "ui/overlay/modaloverlaynotifier.h"
#include "ui/overlay/viewplaycontext.h"
#include "ui/shell/routequery.h"
#include "ui/shell/router.h"
#include "ui/songmenu/songpanels.h"

using namespace Qt::StringLiterals;

DuplicateDetailModel::DuplicateDetailModel(QObject *parent) : QAbstractListModel(parent)
{
}

DuplicateDetailModel::~DuplicateDetailModel() = default;

int DuplicateDetailModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_candidates.size());
}

QVariant DuplicateDetailModel::data(const QModelIndex &index, int role) const
{
    // checkIndex() also rejects a row past the end, so the plain m_candidates[row] below stays in
    // range.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const int row = index.row();
    const DuplicateCandidate &c = m_candidates[row];
    switch (role) {
    case SongIdRole:
        return c.songId;
    case HeadingRole:
        return joinWithDash(c.title, c.album);
    case AddTimeRole:
        return c.addTime ? duplicateAddTimeText(*c.addTime) : QString();
    case ReasonsRole: {
        QStringList texts;
        for (RateReason reason : c.reasons)
            texts << rateReasonText(reason, c.playlistCount, isChineseLocale());
        return texts;
    }
    case CommandRole:
        return m_commands.value(row);
    case HighlightStartRole:
        return int(m_highlights.value(row).start);
    case HighlightEndRole:
        return int(m_highlights.value(row).end);
    case CopiedRole:
        return m_copied.contains(row);
    case ScoreRole:
        return candidateScore(c);
    default:
        return {};
    }
}

QHash<int, QByteArray> DuplicateDetailModel::roleNames() const
{
    return {{SongIdRole, "songId"},
            {HeadingRole, "heading"},
            {AddTimeRole, "addTime"},
            {ReasonsRole, "reasons"},
            {CommandRole, "command"},
            {HighlightStartRole, "highlightStart"},
            {HighlightEndRole, "highlightEnd"},
            {CopiedRole, "copied"},
            {ScoreRole, "score"}};
}

// Loading starts here and not in the constructor because QML assigns routeArgs after construction;
// earlier, there would be no ids to read.
void DuplicateDetailModel::componentComplete()
{
    fireAndForget(loadDuplicateDetail(), u"加载重复歌曲详情失败："_s);
}

// Changing the arguments starts no load. The new value takes effect at the next
// loadDuplicateDetail().
void DuplicateDetailModel::setRouteArgs(const QVariantMap &args)
{
    if (m_routeArgs == args)
        return;
    m_routeArgs = args;
    Q_EMIT routeArgsChanged();
}

ModalOverlayNotifier *DuplicateDetailModel::overlay() const
{
    return m_overlay;
}

void DuplicateDetailModel::setOverlay(ModalOverlayNotifier *overlay)
{
    if (m_overlay == overlay)
        return;
    m_overlay = overlay;
    Q_EMIT overlayChanged();
}

void DuplicateDetailModel::setSheetOpener(SheetOpener opener)
{
    m_sheetOpener = std::move(opener);
}

// Gives an empty id for a row out of range, which play(), addToPlaylist() and openDetails() take
// as a sign to do nothing.
QString DuplicateDetailModel::songIdAt(int row) const
{
    return row >= 0 && row < m_candidates.size() ? m_candidates[row].songId : QString();
}

// An empty command belongs to a copy without a path, so there is nothing to copy.
void DuplicateDetailModel::copyCommand(int row)
{
    if (row < 0 || row >= m_commands.size() || m_commands[row].isEmpty())
        return;
    if (m_overlay)
        m_overlay->copyTextWithToast(m_commands[row]);
    // Copying the same row again still writes the text, but the mark is set and announced once.
    if (!m_copied.contains(row)) {
        m_copied.insert(row);
        const QModelIndex i = index(row);
        Q_EMIT dataChanged(i, i, {CopiedRole});
    }
}

void DuplicateDetailModel::play(int row)
{
    const QString id = songIdAt(row);
    if (!id.isEmpty())
        fireAndForget(playSongNow(viewPlayContext(this), id), u"播放歌曲失败："_s);
}

void DuplicateDetailModel::addToPlaylist(int row)
{
    const QString id = songIdAt(row);
    if (!id.isEmpty())
        fireAndForget(addSongToPlaylist(id), u"添加到歌单失败："_s);
}

void DuplicateDetailModel::openDetails(int row)
{
    const QString id = songIdAt(row);
    if (!id.isEmpty())
        Router::instance().push(songInfoLocation(id));
}

// Takes the id by value since the coroutine outlives the caller's string. The sheet may stay open
// for long, so the model is reached only through the guarded pointer afterwards. The reload
// matters because a new playlist changes both the count in the reason text and the score.
QCoro::Task<> DuplicateDetailModel::addSongToPlaylist(QString songId)
{
    const QPointer<DuplicateDetailModel> self(this);
    const QStringList ids(songId);
    if (m_sheetOpener)
        co_await m_sheetOpener(ids);
    else
        co_await openAddToPlaylistSheet(qmlEngine(this), ids);
    if (self)
        co_await self->loadDuplicateDetail();
}

QCoro::Task<> DuplicateDetailModel::loadDuplicateDetail()
{
    const std::optional<QStringList> given = songIdsFromRouteQuery(m_routeArgs);
    const QStringList ids = given ? nonEmptyIds(*given) : QStringList();
    // Leaves before the generation is raised, so a call without ids does not cancel a load under
    // way.
    if (ids.isEmpty())
        co_return;
    const QPointer<DuplicateDetailModel> self(this);
    // Numbers this load. If load 1 is still waiting when load 2 starts, m_generation becomes 2,
    // and load 1 then finds 1 != 2 and discards its result.
    const quint64 generation = ++m_generation;
    QList<DuplicateCandidate> ranked;
    try {
        const QList<LibrarySong> songs = co_await getLibrarySongsByIds(ids);
        // Playlist counts are asked for the songs that came back, not for the ids in the route.
        QStringList found;
        for (const LibrarySong &song : songs)
            found << song.id;
        const QHash<QString, qint64> counts = co_await countSongListsOfSongs(found);
        ranked = rankDuplicateCandidates(songs, counts);
    } catch (const std::exception &e) {
        // The page stays as it was.
        logError(u"加载重复歌曲详情失败："_s + QString::fromUtf8(e.what()));
        co_return;
    }
    if (!self || generation != self->m_generation)
        co_return;
    self->apply(std::move(ranked));
}

void DuplicateDetailModel::apply(QList<DuplicateCandidate> candidates)
{
    QStringList commands;
    // A copy without a path still adds an empty entry; skipping it would shift all later commands
    // against their candidates.
    for (const DuplicateCandidate &c : candidates)
        commands << deleteCommandText(c).value_or(QString());
    const QList<CommandHighlight> highlights = commandHighlights(commands);
    // A reload of the same copies in the same order repaints them in place.
    bool sameRows = candidates.size() == m_candidates.size();
    for (qsizetype i = 0; sameRows && i < candidates.size(); ++i)
        sameRows = candidates[i].songId == m_candidates[i].songId;
    if (sameRows) {
        m_candidates = std::move(candidates);
        m_commands = commands;
        m_highlights = highlights;
        // With both lists empty the last row would be -1, so no change is announced. Otherwise no
        // roles are named, which tells views that all of them may have changed.
        if (!m_candidates.isEmpty())
            Q_EMIT dataChanged(index(0), index(int(m_candidates.size()) - 1));
        return;
    }
    beginResetModel();
    m_candidates = std::move(candidates);
    m_commands = commands;
    m_highlights = highlights;
    endResetModel();
}
