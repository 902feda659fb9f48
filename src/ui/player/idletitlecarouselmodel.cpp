/*
 * Keeps a title pager in step with the play queue in both directions. Player and queue events bump
 * the revision and, while there is a song, schedule sync(), which jumps the pager to the current
 * queue index. A page change made by the user comes in through pageChanged() and becomes a next or
 * previous command. m_shownPosition is shared by both paths and tells an echo of a jump from a
 * real swipe.
 */
#include "idletitlecarouselmodel.h"

#include "core/localization.h"
#include "core/tasks.h"
#include "playback/playermanager.h"
#include "playback/playqueuemanager.h"

#include <QTimer>

using namespace Qt::StringLiterals;

IdleTitleCarouselModel::IdleTitleCarouselModel(QObject *parent)
    : IdleTitleCarouselModel(PlayerManager::instance(), parent)
{
}

IdleTitleCarouselModel::IdleTitleCarouselModel(PlayerManager &manager, QObject *parent)
    : QObject(parent), m_manager(manager)
{
    PlayerEvents &events = manager.events();
    connect(&events, &PlayerEvents::audioInfo, this, [this](const std::optional<QueueItem> &item) {
        m_hasSong = item.has_value();
        rebuild();
    });
    connect(&manager.queueManager().events(), &PlayerEvents::queue, this, [this] { rebuild(); });
    connect(&events, &PlayerEvents::lyricLine, this,
            [this](const std::optional<CurrentLyricLine> &line) {
                if (line == m_lyric)
                    return;
                m_lyric = line;
                ++m_revision;
                Q_EMIT pagesChanged();
            });
    m_hasSong = manager.currentQueueItem().has_value();
    // Deferred to the event loop because nothing can be connected to jumpRequested while the
    // constructor runs.
    if (m_hasSong)
        QTimer::singleShot(0, this, &IdleTitleCarouselModel::sync);
}

int IdleTitleCarouselModel::pageCount() const
{
    if (!m_hasSong)
        return 1;
    // An empty queue still gives one page, so the pager has something to show.
    return std::max<int>(1, int(m_manager.currentQueueItems().size()));
}

void IdleTitleCarouselModel::rebuild()
{
    ++m_revision;
    Q_EMIT pagesChanged();
    if (m_hasSong)
        // After the pager took the new page count.
        QTimer::singleShot(0, this, &IdleTitleCarouselModel::sync);
}

void IdleTitleCarouselModel::sync()
{
    const std::optional<int> index = m_manager.currentQueueIndex();
    if (!m_hasSong || !index || *index == m_shownPosition)
        return;
    // Moved first, so the page change the jump causes reads as no change.
    m_shownPosition = *index;
    Q_EMIT shownPositionChanged();
    // The lyric and current-song lines belong to the shown position, so moving it changes what
    // both the old and the new page read.
    ++m_revision;
    Q_EMIT pagesChanged();
    Q_EMIT jumpRequested(*index);
}

void IdleTitleCarouselModel::pageChanged(int page)
{
    if (page == m_shownPosition)
        return;
    // Only the direction counts: from position 3, page 4 asks for the next song and page 2 for the
    // previous one.
    if (page > m_shownPosition)
        fireAndForget(m_manager.playerManagerNext(), u"播放下一首失败："_s);
    else
        fireAndForget(m_manager.playerManagerPrevious(), u"播放上一首失败："_s);
    // Taken over before the command finishes, so the sync() that follows the song change finds the
    // index already shown and requests no second jump. If the queue lands elsewhere, sync() moves
    // the pager there.
    m_shownPosition = page;
    Q_EMIT shownPositionChanged();
}

TitleLines IdleTitleCarouselModel::titleLinesFor(int page) const
{
    if (!m_hasSong)
        return idleTitleLines(isChineseLocale());
    // A lyric whose index is -1 is passed over, and the song lines are used instead.
    if (page == m_shownPosition && m_lyric && m_lyric->index != -1)
        return lyricTitleLines(*m_lyric);
    if (page == m_shownPosition)
        if (const std::optional<QueueItem> current = m_manager.currentQueueItem())
            return currentSongLines(*current);
    const QList<QueueItem> &items = m_manager.queueManager().orderedItems();
    // The pager may still ask for a page that a shortened queue no longer has.
    if (page < 0 || page >= items.size())
        return idleTitleLines(isChineseLocale());
    return queuedSongLines(items[page]);
}

QVariantMap IdleTitleCarouselModel::linesFor(int page) const
{
    const TitleLines lines = titleLinesFor(page);
    return {{u"title"_s, lines.title},
            {u"subtitle"_s, lines.subtitle},
            {u"subtitleOnTop"_s, lines.subtitleOnTop}};
}
