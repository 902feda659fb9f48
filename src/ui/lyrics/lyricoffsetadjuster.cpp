/*
 * Holds a lyric timing shift in milliseconds and carries it to the code that uses it. The step and
 * reset calls share one path that updates the own value first and the playing queue item second.
 * Saving and copying hide the panel, then start a task with the song id and offset of that moment,
 * so later changes don't affect it.
 */
#include "lyricoffsetadjuster.h"

#include "core/tasks.h"
#include "core/utils.h"
#include "data/localsongqueries.h"
#include "data/songqueries.h"
#include "lyricstext/lrctext.h"
#include "playback/playermanager.h"
#include "playback/playqueuemanager.h"

#include <QPointer>

using namespace Qt::StringLiterals;

QString lyricOffsetText(int offsetMs)
{
    // Whole seconds keep one decimal ("1.0s"); others the shortest form ("1.25s").
    const double seconds = offsetMs / 1000.0;
    // Twelve significant digits are enough for any int of milliseconds: -500 gives "-0.5s" and
    // -1255 gives "-1.255s".
    const QString number =
        offsetMs % 1000 == 0 ? QString::number(seconds, 'f', 1) : QString::number(seconds, 'g', 12);
    return number + u"s"_s;
}

LyricOffsetAdjuster::LyricOffsetAdjuster(PlayerManager &manager, int offset, QObject *parent)
    : QObject(parent), m_manager(manager), m_offset(offset)
{
}

void LyricOffsetAdjuster::setOffset(int offset)
{
    if (offset == m_offset)
        return;
    m_offset = offset;
    Q_EMIT offsetChanged();
}

void LyricOffsetAdjuster::setPanelVisible(bool visible)
{
    if (visible == m_panelVisible)
        return;
    m_panelVisible = visible;
    Q_EMIT panelVisibleChanged();
}

QString LyricOffsetAdjuster::offsetText() const
{
    return lyricOffsetText(m_offset);
}

void LyricOffsetAdjuster::applyToCurrentItem(int offset)
{
    // Comes before the item check, so the shown value changes even when nothing is playing.
    setOffset(offset);
    const std::optional<QueueItem> item = m_manager.currentQueueItem();
    if (!item)
        return;
    m_manager.queueManager().updateCurrentItem((*item)->id, [offset](QueueItem &current) {
        current.edit().details().lyricOffset = offset;
    });
}

void LyricOffsetAdjuster::decreaseLyricOffset()
{
    applyToCurrentItem(m_offset - step);
}

void LyricOffsetAdjuster::increaseLyricOffset()
{
    applyToCurrentItem(m_offset + step);
}

void LyricOffsetAdjuster::resetLyricOffset()
{
    applyToCurrentItem(0);
}

void LyricOffsetAdjuster::saveLyricOffset()
{
    setPanelVisible(false);
    if (const std::optional<QueueItem> item = m_manager.currentQueueItem())
        fireAndForget(setLyricOffset((*item)->id, m_offset), u"保存歌词偏移失败："_s);
}

void LyricOffsetAdjuster::copyShiftedLyrics()
{
    setPanelVisible(false);
    if (const std::optional<QueueItem> item = m_manager.currentQueueItem())
        fireAndForget(copyShifted((*item)->id, m_offset), u"复制歌词失败："_s);
}

QCoro::Task<> LyricOffsetAdjuster::copyShifted(QString songId, int offset)
{
    // The adjuster can be destroyed while the song is loading. The pointer is therefore checked
    // before the signal is emitted, and the id and offset are by-value parameters that live in the
    // coroutine.
    const QPointer<LyricOffsetAdjuster> self(this);
    const std::optional<LibrarySong> song = co_await getLibrarySongById(songId);
    if (!self || !song)
        co_return;
    std::optional<QString> text;
    // A blank saved lyric doesn't hide the song's own one. If that is missing or blank too, no
    // signal is sent.
    if (song->localSong && song->localSong->savedLyrics && !isBlank(*song->localSong->savedLyrics))
        text = song->localSong->savedLyrics;
    else
        text = song->lyric;
    if (!text || isBlank(*text))
        co_return;
    Q_EMIT copyRequested(applyLyricOffset(*text, offset));
}
