/*
 * Holds the sizing, clipping and rebuild rules of page headers and the colour palette, as free
 * functions that HeaderRules passes on to QML. They depend on their arguments alone, except
 * swatchSize(), which remembers its first answer for each count.
 */
#include "headerrules.h"

#include <QColor>
#include <QHash>

#include <algorithm>

double collapsingHeaderProgress(double shrinkOffset, double collapsed, double expanded)
{
    // Never negative, as the expanded height counts as at least the collapsed one. With 60 and 260
    // the range is 200, so an offset of 50 gives 0.25; a negative offset is clamped to 0.
    const double range = std::max(expanded, std::max(collapsed, 0.0)) - collapsed;
    if (range <= 0)
        return 1;
    return std::clamp(std::min(shrinkOffset, range) / range, 0.0, 1.0);
}

double collapsingHeaderMinExtent(double topInset, double collapsed)
{
    return topInset + collapsed;
}

double collapsingHeaderMaxExtent(double topInset, double collapsed, double expanded)
{
    return topInset + std::max({expanded, collapsed, 0.0});
}

bool collapsingHeaderNeedsRebuild(const CollapsingHeaderSpec &next, const CollapsingHeaderSpec &old)
{
    return !(next == old);
}

QList<QList<QRgb>> colorSwatchPalette()
{
    return {
        {0xFFFFFFFF, 0xFF000000, 0xFF3897F1, 0xFF70C04F, 0xFFFDCB5C, 0xFFFC8D33, 0xFFED4A57,
         0xFFD1086A, 0xFFA208BA},
        {0xFFED0014, 0xFFEC858E, 0xFFFFD3D4, 0xFFFEDBB3, 0xFFFFC482, 0xFFD29046, 0xFF99643A,
         0xFF432324, 0xFF1C4928},
    };
}

namespace {
QHash<int, double> &swatchSizeCache()
{
    static QHash<int, double> cache;
    return cache;
}
} // namespace

double swatchSize(int count, double width)
{
    QHash<int, double> &cache = swatchSizeCache();
    if (const auto found = cache.constFind(count); found != cache.cend())
        return *found;
    // The first size tried is 55.2, then 2 less each time. For 9 dots in a width of 400, 33.2
    // needs 358.56 of the 348 left and fails; 31.2 needs 336.96 and is kept.
    double s = 57.2;
    // The smallest size still tried keeps a window too narrow for any dot
    // from looping for ever.
    do {
        s -= 2;
    } while (!(width - 52 > count * s * 1.2) && s > 2);
    cache.insert(count, s);
    return s;
}

void clearSwatchSizeCacheForTests()
{
    swatchSizeCache().clear();
}

QRectF bottomClipRect(QSizeF view, double strip)
{
    // A strip taller than the view shows all of it.
    const double top = std::max(0.0, view.height() - strip);
    return QRectF(QPointF(0, top), QPointF(view.width(), view.height()));
}

double songListClipStrip(double windowHeight, double topInset)
{
    return windowHeight - 64 - topInset - 56;
}

bool songSourceHeaderNeedsRebuild(const SongSourceHeaderSpec &next, const SongSourceHeaderSpec &old)
{
    // The height is not compared either, so a change in it alone rebuilds nothing.
    return next.count != old.count || next.isShuffle != old.isShuffle ||
           next.extraAction != old.extraAction || next.multiSelect != old.multiSelect ||
           next.allSelected != old.allSelected || next.landscape != old.landscape;
}

QVariantList HeaderRules::palette() const
{
    QVariantList pages;
    for (const QList<QRgb> &page : colorSwatchPalette()) {
        QVariantList colors;
        for (QRgb rgb : page)
            colors.append(QColor::fromRgba(rgb));
        // Wrapped in a QVariant so that the page stays a nested list; appending the bare list
        // would merge its colours into the outer one.
        pages.append(QVariant(colors));
    }
    return pages;
}
