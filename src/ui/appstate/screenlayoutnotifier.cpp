/*
 * Classifies a window size by orientation and largeness.
 */
#include "screenlayoutnotifier.h"

ScreenLayoutNotifier *ScreenLayoutNotifier::create(QQmlEngine *, QJSEngine *)
{
    return new ScreenLayoutNotifier();
}

void ScreenLayoutNotifier::updateScreenLayout(double width, double height)
{
    const Orientation orientation = width > height ? Orientation::landscape : Orientation::portrait;
    // The shorter side decides: 1000 by 500 is landscape and not large, 700 by 900 is portrait and
    // large.
    const bool large = orientation == Orientation::landscape ? height > 540 : width > 600;
    if (orientation == m_orientation && large == m_large)
        return;
    m_orientation = orientation;
    m_large = large;
    Q_EMIT changed();
}
