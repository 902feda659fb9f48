#pragma once

#include "storage/storagepaths.h"

#include <QList>
#include <QPointF>
#include <QRgb>
#include <QString>

// The three kinds of the storage chart, in their drawing order.
enum class StorageKind { audio = 0, metadata = 1, other = 2 };

// Integer percentages of the whole: audio and metadata rounded up, the rest to
// "other", which never goes below 0 (two round-ups can pass 100 together). A
// whole of 0 is all "other".
struct StorageShares {
    int audio = 0;
    int metadata = 0;
    int other = 100;
    bool operator==(const StorageShares &) const = default;
};
StorageShares storageShares(const StorageUsage &usage);

// The ring's hole, and the room a touched section grows by.
inline constexpr double kDonutHoleRadius = 40;
inline constexpr double kDonutTouchedGrowth = 10;
// Shares up to this have no title on the chart.
inline constexpr int kDonutUntitledShare = 9;

// One drawn section of the donut. Angles are in degrees, clockwise, 0 at
// three o'clock (as Qt Quick Shapes' PathAngleArc takes them); the chart
// starts at twelve o'clock. The title point is relative to the centre.
struct DonutSection {
    StorageKind kind = StorageKind::other;
    int share = 0;
    QRgb color = 0;
    double startAngle = 0;
    double sweepAngle = 0;
    double innerRadius = kDonutHoleRadius;
    double outerRadius = kDonutHoleRadius;
    QString title; // "42%", or empty for a small share
    QPointF titlePoint;
    int titleSize = 16;
};

QRgb storageKindColor(StorageKind kind);

// The sections of the shares with a non-zero share, for a chart whose
// sections are `sectionRadius` deep; the section of `touched` (-1 for none)
// is deeper and has a larger title.
QList<DonutSection> donutSections(const StorageShares &shares, double sectionRadius,
                                  int touched = -1);

// The kind index of the section under `fromCentre` (a point relative to the
// chart's centre, y down), or -1 over the hole, outside the ring or with no
// sections.
int donutSectionAt(const QList<DonutSection> &sections, QPointF fromCentre);

// How tall the chart is in the space the layout gives it.
double storageChartHeight(bool landscape, double availableWidth, double availableHeight);
