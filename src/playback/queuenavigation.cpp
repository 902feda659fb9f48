/*
 * Works out which item of a play queue comes now, next or before. There are two kinds of index:
 * currentIndex and the results of nextIndex and previousIndex are positions in effectiveIndices,
 * and the entries there are indexes into items. With the order 2, 0, 1 and currentIndex 0,
 * items.at(2) is playing. nextItem and upcomingItems both start from nextIndex, so they follow the
 * same rules on looping and offline play. queueNavigationRules takes those rules from the
 * application's state at the time of the call.
 */
#include "queuestate.h"

#include "core/appruntime.h"
#include "servers/serverruntime.h"
#include "core/appsettings.h"
#include "servers/serverconnectionstate.h"

#include <QFileInfo>

namespace {

// Returned by reference so that setLocalFileCheck can replace the stored function.
std::function<bool(const QueueItem &)> &localFileCheck()
{
    // A recorded path is not enough: the file may have been deleted since, so the disk is asked on
    // each call.
    static std::function<bool(const QueueItem &)> check = [](const QueueItem &item) {
        return item->details().cachedFilePath &&
               QFileInfo(*item->details().cachedFilePath).isFile();
    };
    return check;
}

} // namespace

QueueState::QueueState(QList<QueueItem> queued, std::optional<int> current, QList<int> order,
                       QString sourceId, PlayMode mode, std::optional<SongListPageArgs> page,
                       qint64 startPosition)
    : id(std::move(sourceId)), items(std::move(queued)), effectiveIndices(std::move(order)),
      currentIndex(current), position(startPosition), playMode(mode), pageInfo(std::move(page))
{
    // An empty order means list order: three items get 0, 1, 2. A given order is taken unchecked,
    // which is why the readers below test the bounds of its entries.
    if (effectiveIndices.isEmpty()) {
        effectiveIndices.reserve(items.size());
        for (int i = 0; i < items.size(); ++i)
            effectiveIndices.append(i);
    }
}

std::optional<int> QueueState::currentItemIndex() const
{
    // Only the position is checked here; currentItem() also checks the item index it leads to.
    if (!currentIndex || *currentIndex < 0 || *currentIndex >= effectiveIndices.size())
        return std::nullopt;
    return effectiveIndices.at(*currentIndex);
}

std::optional<QueueItem> QueueState::currentItem() const
{
    const std::optional<int> index = currentItemIndex();
    if (items.isEmpty() || !index || *index < 0 || *index >= items.size())
        return std::nullopt;
    return items.at(*index);
}

QList<QueueItem> QueueState::orderedItems() const
{
    // In list order (no shuffle), the items themselves are the play order:
    // shared, not copied item by item.
    bool inListOrder = effectiveIndices.size() == items.size();
    for (qsizetype p = 0; inListOrder && p < effectiveIndices.size(); ++p)
        inListOrder = effectiveIndices.at(p) == p;
    if (inListOrder)
        return items;
    QList<QueueItem> ordered;
    ordered.reserve(effectiveIndices.size());
    for (int index : effectiveIndices) {
        // Entries that point outside the items are skipped, so the result can be shorter than the
        // order.
        if (index >= 0 && index < items.size())
            ordered.append(items.at(index));
    }
    return ordered;
}

namespace {

// The walks below read positions of the play order without building it.
struct OrderView {
    const QueueState &state;
    const NavigationRules &rules;

    int size() const { return int(state.items.size()); }
    // The pointer leads into the state's own list and holds only while that list is unchanged.
    const QueueItem *at(int position) const
    {
        if (position < 0 || position >= state.effectiveIndices.size())
            return nullptr;
        const int index = state.effectiveIndices.at(position);
        return index >= 0 && index < state.items.size() ? &state.items.at(index) : nullptr;
    }
    bool singleOrderedItem() const
    {
        int count = 0;
        for (int index : state.effectiveIndices) {
            // Stops at the second valid entry, so a long queue is not counted to its end.
            if (index >= 0 && index < state.items.size() && ++count > 1)
                return false;
        }
        return count == 1;
    }
    bool hasLocalFile(int position) const
    {
        const QueueItem *item = at(position);
        // An unset check counts as no local file.
        return item && rules.hasLocalFile && rules.hasLocalFile(*item);
    }
    // The current position, or none when there is none or it lies outside the queue.
    std::optional<int> current() const
    {
        const std::optional<int> c = state.currentIndex;
        if (!c || *c < 0 || *c >= size())
            return std::nullopt;
        return c;
    }
};

} // namespace

// Walks forward from the current position and, offline, passes over items without a local file.
// With four items, current position 1 and a file only at position 0, a looping walk skips 2 and 3,
// wraps at 4 and returns 0; without looping it ends at 4 with none.
std::optional<int> QueueState::nextIndex(const NavigationRules &rules) const
{
    const OrderView view{*this, rules};
    const int n = view.size();
    if (n == 0)
        return std::nullopt;
    const std::optional<int> current = view.current();
    // Without a valid current position the queue starts at its front, with no test for a local
    // file.
    if (!current)
        return 0;
    const int c = *current;
    int p = c + 1;
    while (true) {
        if (p >= n) {
            if (!rules.loopMode)
                return std::nullopt;
            if (view.singleOrderedItem())
                return 0;
            p = 0;
        }
        // Back at the start after a wrap: nothing else can be played, so the current position
        // repeats. This test also ends the walk.
        if (p == c)
            return rules.loopMode ? std::optional(c) : std::nullopt;
        if (!rules.offline || view.hasLocalFile(p))
            return p;
        ++p;
    }
}

// Unlike nextIndex, this wraps whatever loopMode says: from position 0 of three, it tries 2 next.
std::optional<int> QueueState::previousIndex(const NavigationRules &rules) const
{
    const OrderView view{*this, rules};
    const int n = view.size();
    if (n == 0)
        return std::nullopt;
    const std::optional<int> current = view.current();
    if (!current)
        return 0;
    const int c = *current;
    int p = c - 1;
    while (true) {
        if (p < 0) {
            p = n - 1;
            if (view.singleOrderedItem())
                return n - 1;
        }
        if (p == c)
            return c;
        if (!rules.offline || view.hasLocalFile(p))
            return p;
        --p;
    }
}

std::optional<QueueItem> QueueState::nextItem(const NavigationRules &rules) const
{
    const std::optional<int> next = nextIndex(rules);
    if (!next)
        return std::nullopt;
    const QueueItem *item = OrderView{*this, rules}.at(*next);
    return item ? std::optional(*item) : std::nullopt;
}

// The list begins with the current item, whatever count is. When looping, items repeat until count
// is reached: for A, B, C with B current and a count of 5, it gives B, C, A, B, C.
QList<QueueItem> QueueState::upcomingItems(int count, const NavigationRules &rules) const
{
    QList<QueueItem> upcoming;
    const std::optional<QueueItem> current = currentItem();
    if (!current)
        return upcoming;
    upcoming.append(*current);
    const std::optional<int> next = nextIndex(rules);
    if (!next)
        return upcoming;
    const OrderView view{*this, rules};
    const int n = view.size();
    const int c = *currentIndex;
    const auto add = [&](int at) {
        if (const QueueItem *item = view.at(at))
            upcoming.append(*item);
    };
    int p = *next;
    while (upcoming.size() < count) {
        if (p >= n) {
            if (!rules.loopMode)
                break;
            if (view.singleOrderedItem())
                add(0);
            p = 0;
            continue;
        }
        if (p == c) {
            if (!rules.loopMode)
                break;
            // No file test for the current item, so a round where nothing else is playable still
            // lengthens the list and the loop ends.
            add(p);
        } else if (!rules.offline || view.hasLocalFile(p)) {
            add(p);
        }
        ++p;
    }
    return upcoming;
}

void QueueState::replaceCurrentItem(QueueItem item)
{
    // The order and the current position stay as they are; without a current item the call does
    // nothing.
    const std::optional<int> index = currentItemIndex();
    if (index && *index >= 0 && *index < items.size())
        items[*index] = std::move(item);
}

NavigationRules queueNavigationRules()
{
    NavigationRules rules;
    // Until the settings are loaded, looping counts as off; likewise, without a connection state
    // the application counts as online.
    rules.loopMode = AppSettings::isLoaded() && AppSettings::playMode().loopMode;
    rules.offline = AppRuntime::hasConnectionState() && AppRuntime::connectionState().offline();
    // The rules hold their own copy, so a later setLocalFileCheck does not reach rules already
    // handed out.
    rules.hasLocalFile = localFileCheck();
    return rules;
}

void setLocalFileCheck(std::function<bool(const QueueItem &)> check)
{
    localFileCheck() = std::move(check);
}
