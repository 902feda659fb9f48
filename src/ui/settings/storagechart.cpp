/*
 * Computes the storage donut as plain geometry, without drawing anything. Byte counts become
 * integer percentages in storageShares, donutSections lays these out clockwise as arcs with
 * titles, and donutSectionAt maps a pointer position back to a kind using those same arcs. Hit
 * testing therefore needs the list that is on screen, including its enlarged touched section.
 */
#include "storagechart.h"

#include <QtMath>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// Needs a positive total, which the caller checks first. Any positive part gets at least 1: 1 of
// 1000 bytes gives (100 + 999) / 1000 = 1.
int ceilPercent(qint64 part, qint64 total)
{
    // Integer ceiling: doubles would round 7 × 100 / 700 up to 101 at times.
    return int((part * 100 + total - 1) / total);
}

} // namespace

StorageShares storageShares(const StorageUsage &usage)
{
    StorageShares shares;
    const qint64 total = usage.songs + usage.metadata + usage.system;
    if (total <= 0)
        return shares;
    shares.audio = ceilPercent(std::max<qint64>(usage.songs, 0), total);
    shares.metadata = ceilPercent(std::max<qint64>(usage.metadata, 0), total);
    // With 995 bytes of songs, 5 of metadata and no rest, the round-ups give 100 and 1, so the
    // difference of -1 is held at 0.
    shares.other = std::max(0, 100 - shares.audio - shares.metadata);
    return shares;
}

QRgb storageKindColor(StorageKind kind)
{
    switch (kind) {
    case StorageKind::audio:
        return 0xFFFF9800;
    case StorageKind::metadata:
        return 0xFF4CAF50;
    case StorageKind::other:
        break;
    }
    return 0xFF9E9E9E;
}

QList<DonutSection> donutSections(const StorageShares &shares, double sectionRadius, int touched)
{
    const int values[] = {shares.audio, shares.metadata, shares.other};
    int sum = 0;
    for (int value : values)
        sum += value;
    QList<DonutSection> sections;
    if (sum <= 0)
        return sections;
    double angle = -90;
    for (int i = 0; i < 3; ++i) {
        if (values[i] <= 0)
            continue;
        DonutSection s;
        s.kind = StorageKind(i);
        s.share = values[i];
        s.color = storageKindColor(s.kind);
        s.startAngle = angle;
        // Divides by the actual sum, not by 100, so shares of 100, 1 and 0 still close at exactly
        // one turn.
        s.sweepAngle = 360.0 * values[i] / sum;
        angle += s.sweepAngle;
        // Compares the kind, not the position in the list, since empty kinds are skipped and the
        // two can differ.
        const bool isTouched = i == touched;
        s.outerRadius = kDonutHoleRadius + sectionRadius + (isTouched ? kDonutTouchedGrowth : 0);
        if (s.share > kDonutUntitledShare)
            s.title = QString::number(s.share) + u'%';
        s.titleSize = isTouched ? 25 : 16;
        const double middle = qDegreesToRadians(s.startAngle + s.sweepAngle / 2);
        const double radius = (s.innerRadius + s.outerRadius) / 2;
        s.titlePoint = QPointF(radius * std::cos(middle), radius * std::sin(middle));
        sections << s;
    }
    return sections;
}

int donutSectionAt(const QList<DonutSection> &sections, QPointF fromCentre)
{
    const double distance = std::hypot(fromCentre.x(), fromCentre.y());
    if (distance < kDonutHoleRadius)
        return -1;
    // Clockwise from twelve o'clock, in [0, 360).
    double angle = qRadiansToDegrees(std::atan2(fromCentre.y(), fromCentre.x())) + 90;
    // Up and to the left, atan2 gives -180 to -90, so the point (-50, -50) comes to -135 + 90 =
    // -45 and wraps to 315.
    if (angle < 0)
        angle += 360;
    for (qsizetype i = 0; i < sections.size(); ++i) {
        const DonutSection &s = sections[i];
        const double from = s.startAngle + 90;
        // The last section runs to the full turn, whatever the sweeps' rounding left.
        const bool last = i == sections.size() - 1;
        if (angle >= from && (last || angle < from + s.sweepAngle))
            return distance <= s.outerRadius ? int(s.kind) : -1;
    }
    return -1;
}

double storageChartHeight(bool landscape, double availableWidth, double availableHeight)
{
    // A landscape height under 30 would go negative, so it stops at 0.
    return std::max(0.0, landscape ? availableHeight - 30 : 0.6 * availableWidth);
}
