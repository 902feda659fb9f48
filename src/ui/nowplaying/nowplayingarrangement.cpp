/*
 * Decides from the layout flags, measured sizes and tab count what the now-playing page shows.
 * Free functions hold the rules, and NowPlayingArrangement stores the inputs and runs those rules
 * on each read. Nothing derived is cached, so a setter just stores its value and emits changed,
 * which all the properties share.
 */
#include "nowplayingarrangement.h"

#include "core/localization.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {
// The heights from which the column's items show.
constexpr double titleFrom = 205;
constexpr double lyricLineFrom = 290;
constexpr double progressFrom = 250;
// The disc takes what the column leaves, never less than this.
constexpr double columnShare = 290;
constexpr double smallestDisc = 280;
// Below this much room under the disc, the disc goes and the column takes all.
constexpr double columnAtLeast = 116;
constexpr double wideRowAbove = 252;
} // namespace

QList<NowPlayingTab> nowPlayingTabs(int length, bool landscape)
{
    // Any length other than 2 gives the three-tab set.
    if (length == 2)
        return {NowPlayingTab::recommend, landscape ? NowPlayingTab::lyrics : NowPlayingTab::songs};
    return {NowPlayingTab::recommend, NowPlayingTab::songs, NowPlayingTab::lyrics};
}

QString nowPlayingTabTitle(NowPlayingTab tab, bool chinese)
{
    switch (tab) {
    case NowPlayingTab::recommend:
        return chinese ? u"推荐"_s : u"Suggestion"_s;
    case NowPlayingTab::songs:
        return chinese ? u"歌曲"_s : u"Song"_s;
    case NowPlayingTab::lyrics:
        break;
    }
    // Lyrics leaves the switch and ends here, so the function returns a title for every tab value.
    return chinese ? u"歌词"_s : u"Lyrics"_s;
}

NowPlayingLeftHalf nowPlayingLeftHalf(double height)
{
    // At height 600 the disc gets 310 and the column 290. At 500 the disc stays at its minimum of
    // 280 and the column gets 220. At 396 just 116 would remain, which is not above the limit, so
    // the disc goes and the column takes all 396.
    const double disc = std::max(height - columnShare, smallestDisc);
    if (height - disc > columnAtLeast)
        return {true, disc, height - disc};
    return {false, 0, height};
}

NowPlayingColumnItems nowPlayingColumnItems(std::optional<double> availableHeight)
{
    if (!availableHeight)
        return {};
    const double h = *availableHeight;
    // The values follow the struct's order: title, lyric line, progress. As the column grows, the
    // title appears first at 205, then progress at 250 and the lyric line at 290, so a height of
    // 260 shows title and progress.
    return {h >= titleFrom, h >= lyricLineFrom, h >= progressFrom};
}

bool nowPlayingWideControlRow(double width)
{
    return width > wideRowAbove;
}

void NowPlayingArrangement::setLarge(bool large)
{
    // An unchanged value returns early, as in the other setters, so bindings are not evaluated
    // again for nothing.
    if (large == m_large)
        return;
    m_large = large;
    Q_EMIT changed();
}

void NowPlayingArrangement::setLandscape(bool landscape)
{
    if (landscape == m_landscape)
        return;
    m_landscape = landscape;
    Q_EMIT changed();
}

void NowPlayingArrangement::setBodyHeight(double height)
{
    if (height == m_bodyHeight)
        return;
    m_bodyHeight = height;
    Q_EMIT changed();
}

void NowPlayingArrangement::setRowWidth(double width)
{
    if (width == m_rowWidth)
        return;
    m_rowWidth = width;
    Q_EMIT changed();
}

void NowPlayingArrangement::setTabCount(int count)
{
    if (count == m_tabCount)
        return;
    m_tabCount = count;
    Q_EMIT changed();
}

bool NowPlayingArrangement::leftDisc() const
{
    return largeLandscape() && nowPlayingLeftHalf(m_bodyHeight).showDisc;
}

double NowPlayingArrangement::discHeight() const
{
    return largeLandscape() ? nowPlayingLeftHalf(m_bodyHeight).discHeight : 0;
}

NowPlayingColumnItems NowPlayingArrangement::items() const
{
    // Only the large landscape page gives its column a height of its own.
    if (!largeLandscape())
        return nowPlayingColumnItems(std::nullopt);
    // The column's share decides, not the whole body height: a body of 500 leaves 220, enough for
    // the title alone.
    return nowPlayingColumnItems(nowPlayingLeftHalf(m_bodyHeight).columnHeight);
}

// Built from the same list as tabTitles, so a name and its title sit at the same index.
QStringList NowPlayingArrangement::tabs() const
{
    QStringList names;
    for (NowPlayingTab tab : nowPlayingTabs(m_tabCount, m_landscape)) {
        switch (tab) {
        case NowPlayingTab::recommend:
            names << u"recommend"_s;
            break;
        case NowPlayingTab::songs:
            names << u"songs"_s;
            break;
        case NowPlayingTab::lyrics:
            names << u"lyrics"_s;
            break;
        }
    }
    return names;
}

QStringList NowPlayingArrangement::tabTitles() const
{
    QStringList titles;
    for (NowPlayingTab tab : nowPlayingTabs(m_tabCount, m_landscape))
        titles << nowPlayingTabTitle(tab, isChineseLocale());
    return titles;
}
