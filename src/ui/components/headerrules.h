#pragma once

#include <QList>
#include <QObject>
#include <QQmlEngine>
#include <QRectF>
#include <QRgb>
#include <QSizeF>
#include <QVariant>

#include <optional>

// The collapsing header of a scrolling detail page: tall at the top of the
// page, shrinking to a bar of `collapsed` as the page scrolls.
// Progress runs from 0 (expanded) to 1 (collapsed); 1 when there is no range.
double collapsingHeaderProgress(double shrinkOffset, double collapsed, double expanded);
// Its smallest and largest extents, with the window's top inset.
double collapsingHeaderMinExtent(double topInset, double collapsed);
double collapsingHeaderMaxExtent(double topInset, double collapsed, double expanded);

// What a collapsing header is built from, for the page's rebuild test. The
// builder and the actions are compared by identity.
struct CollapsingHeaderSpec {
    double topInset = 0;
    double collapsedHeight = 0;
    double expandedHeight = 0;
    const void *builder = nullptr;
    QList<const void *> leadingActions;
    QList<const void *> trailingActions;
    std::optional<QRectF> leadingPadding;
    std::optional<QRectF> trailingPadding;
    QRgb background = 0;
    bool operator==(const CollapsingHeaderSpec &) const = default;
};
bool collapsingHeaderNeedsRebuild(const CollapsingHeaderSpec &next,
                                  const CollapsingHeaderSpec &old);

// The lyric colour row's two pages of nine colours.
QList<QList<QRgb>> colorSwatchPalette();
// A dot's size for `count` dots: computed once per count for the life of the
// process (later widths do not change it).
double swatchSize(int count, double width);
void clearSwatchSizeCacheForTests();

// Only the bottom `strip` pixels of a view show.
QRectF bottomClipRect(QSizeF view, double strip);
// The strip the song list page clips its content to.
double songListClipStrip(double windowHeight, double topInset);

// What the pinned header of a song list shows; the actions are compared by
// identity where the rebuild test looks at them (the extra action only).
struct SongSourceHeaderSpec {
    const void *playAction = nullptr;
    const void *playModeAction = nullptr;
    std::optional<const void *> extraAction;
    double height = 68;
    int count = 0;
    bool isShuffle = false;
    bool multiSelect = false;
    bool allSelected = false;
    bool landscape = true;
    const void *multiSelectAction = nullptr;
    const void *selectAllAction = nullptr;
};
// True when the new header differs in what it shows; a header that differs
// only in its other actions keeps the old one.
bool songSourceHeaderNeedsRebuild(const SongSourceHeaderSpec &next,
                                  const SongSourceHeaderSpec &old);

// The rules above for QML.
class HeaderRules : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(HeaderRules)
    QML_SINGLETON
public:
    using QObject::QObject;
    Q_INVOKABLE double collapseProgress(double shrinkOffset, double collapsed,
                                        double expanded) const
    {
        return collapsingHeaderProgress(shrinkOffset, collapsed, expanded);
    }
    Q_INVOKABLE double swatchSize(int count, double width) const
    {
        return ::swatchSize(count, width);
    }
    // Each page a list of colours.
    Q_INVOKABLE QVariantList palette() const;
    Q_INVOKABLE double clipTop(double height, double strip) const
    {
        return bottomClipRect(QSizeF(0, height), strip).top();
    }
    Q_INVOKABLE double songListClipStrip(double windowHeight, double topInset) const
    {
        return ::songListClipStrip(windowHeight, topInset);
    }
};
