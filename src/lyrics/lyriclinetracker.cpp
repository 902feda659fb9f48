/*
 * Follows the playing position and reports which lyric line is in effect. Each accepted position
 * is posted first, then looked up in a model built from the current item's parsed texts. The model
 * and the last posted line are kept between calls, so a report within the same line costs one
 * lookup and posts no lyric event.
 */
#include "lyriclinetracker.h"

#include "core/appsettings.h"
#include "core/logging.h"
#include "core/utils.h"
#include "playback/playermanager.h"
#include "playback/playqueuemanager.h"

using namespace Qt::StringLiterals;

namespace {

bool sameTexts(const std::optional<QStringList> &a, const std::optional<QStringList> &b)
{
    // Past this check both are set or both are missing, so testing `a` alone is enough below.
    if (a.has_value() != b.has_value())
        return false;
    // Copies of an item share their pair: equal without reading the texts.
    return !a || a->isSharedWith(*b) || *a == *b;
}

} // namespace

LyricLineTracker::LyricLineTracker(PlayerManager &manager) : m_manager(manager)
{
}

// The returned reference points at the one cached model, whose content is replaced when an item
// with other texts is asked for.
const LyricReaderModel &LyricLineTracker::modelOf(const QueueItem &item)
{
    if (!sameTexts(m_modelPair, item->details().parsedLyrics)) {
        m_modelPair = item->details().parsedLyrics;
        m_model = buildLyricReaderModel(m_modelPair);
    } else if (m_modelPair && item->details().parsedLyrics) {
        // Equal texts in other buffers: keep the item's, so the next check is a pointer test.
        m_modelPair = item->details().parsedLyrics;
    }
    return m_model;
}

QString LyricLineTracker::endingTip() const
{
    QString tip = AppSettings::customContent().lyricEndingTips.value_or(u"End"_s);
    const std::optional<QueueState> &state = m_manager.queueManager().state();
    const std::optional<QueueItem> next =
        state ? state->nextItem(queueNavigationRules()) : std::nullopt;
    const QString none = u"无"_s;
    tip.replace(u"{nTitle}"_s, next ? next->data().title : none);
    tip.replace(u"{nArtist}"_s, next ? next->data().artist : none);
    tip.replace(u"{nAlbum}"_s, next ? next->data().album : none);
    return u'(' + tip + u')';
}

void LyricLineTracker::trackCurrentLyricLine(PlayerType type, const PositionInfo &position)
{
    // Reports from an output that is not the current one are dropped before anything is posted.
    if (type != PlayerManager::currentType)
        return;
    PlayerEvents &events = m_manager.events();
    events.post(PlayerEvent::ofPosition(position));

    const std::optional<QueueItem> item = m_manager.currentQueueItem();
    if (!item) {
        m_line.reset();
        events.post(PlayerEvent::ofLyricLine(std::nullopt));
        return;
    }
    const LyricReaderModel &model = modelOf(*item);
    // The division drops the remainder, so a count of 999 gives 0 and counts as not started.
    const qint64 ms = position.position.count() / 1000;

    if (model.isEmpty() || ms <= 0) {
        // Posted once on the way from a line to no line; later reports find nothing held and stay
        // silent.
        if (m_line) {
            m_line.reset();
            events.post(PlayerEvent::ofLyricLine(CurrentLyricLine{}));
        }
        return;
    }

    qsizetype index = -1;
    try {
        // A positive offset brings lines forward: at 10000 ms with an offset of 500 the line for
        // 10500 is taken.
        index = lineIndexAt(model, ms + (*item)->details().lyricOffset);
    } catch (const std::exception &e) {
        logError(u"获取歌词行失败："_s + QString::fromUtf8(e.what()));
        return;
    }
    if (index < 0)
        return;
    const QString &songId = (*item)->id;
    // The index alone is not enough, since two songs can both be on the same line number.
    if (m_line && m_line->index == index && m_line->songId == songId)
        return;
    if (!m_line)
        m_line.emplace();
    m_line->index = int(index);
    m_line->songId = songId;

    const LyricReaderLine &line = model.line(index);
    // On a blank line the texts of the line before stay.
    if (!isBlank(line.mainText)) {
        m_line->currentLine = line.mainText;
        m_line->currentTranslation = line.translationText;
    }
    // The translation of the current line takes the place of the next line here, so the upcoming
    // text and the ending tip are not shown for it.
    if (AppSettings::gesture().preferTranslationLyricBar && !isBlank(line.translationText)) {
        m_line->nextLine = line.translationText;
    } else if (index < model.size() - 1) {
        for (qsizetype later = index + 1; later < model.size(); ++later) {
            if (!isBlank(model.line(later).mainText)) {
                m_line->nextLine = model.line(later).mainText;
                break;
            }
        }
    } else {
        m_line->nextLine = endingTip();
    }
    for (qsizetype earlier = index - 1; earlier >= 0; --earlier) {
        if (!isBlank(model.line(earlier).mainText)) {
            m_line->previousLine = model.line(earlier).mainText;
            break;
        }
    }
    events.post(PlayerEvent::ofLyricLine(m_line));
}
