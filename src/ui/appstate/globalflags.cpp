#include "globalflags.h"

GlobalFlags &GlobalFlags::instance()
{
    static GlobalFlags *flags = new GlobalFlags();
    return *flags;
}

GlobalFlags *GlobalFlags::create(QQmlEngine *, QJSEngine *)
{
    QQmlEngine::setObjectOwnership(&instance(), QQmlEngine::CppOwnership);
    return &instance();
}

void GlobalFlags::setNowPlayingOpen(bool open)
{
    if (open == m_nowPlayingOpen)
        return;
    m_nowPlayingOpen = open;
    Q_EMIT nowPlayingOpenChanged();
}

void GlobalFlags::setMultiSelectBar(QQmlComponent *bar)
{
    if (bar == m_multiSelectBar)
        return;
    // A bar whose list went away reads as none; the list clears it itself when
    // it leaves multi-select mode.
    if (m_multiSelectBar)
        disconnect(m_multiSelectBar, &QObject::destroyed, this, nullptr);
    m_multiSelectBar = bar;
    if (bar)
        connect(bar, &QObject::destroyed, this, [this] { Q_EMIT multiSelectBarChanged(); });
    Q_EMIT multiSelectBarChanged();
}
