/*
 * Keeps the global open flag and the router's stack in step for the page view. Raising the flag in
 * a portrait window pushes the page, lowering it pops the page if it is on top, and a page that
 * left the stack another way lowers the flag. Each change can lead back into the other handler, so
 * both test the present state before they act.
 */
#include "nowplayingpageopener.h"

#include "ui/appstate/globalflags.h"
#include "ui/shell/router.h"

#include <algorithm>

using namespace Qt::StringLiterals;

const QString NowPlayingPageOpener::pageLocation = u"/now_playing"_s;

NowPlayingPageOpener::NowPlayingPageOpener(QObject *parent)
    : NowPlayingPageOpener(Router::instance(), parent)
{
}

NowPlayingPageOpener::NowPlayingPageOpener(Router &router, QObject *parent)
    : QObject(parent), m_router(router)
{
    connect(&GlobalFlags::instance(), &GlobalFlags::nowPlayingOpenChanged, this,
            &NowPlayingPageOpener::onNowPlayingOpenChanged);
    connect(&router, &Router::locationChanged, this, &NowPlayingPageOpener::updatePageShown);
    updatePageShown();
}

void NowPlayingPageOpener::setPortrait(bool portrait)
{
    if (portrait == m_portrait)
        return;
    // Only stored: turning the window while now playing is open neither pushes nor pops the page.
    m_portrait = portrait;
    Q_EMIT portraitChanged();
}

void NowPlayingPageOpener::onNowPlayingOpenChanged()
{
    const bool onTop = m_router.location() == pageLocation;
    if (GlobalFlags::instance().nowPlayingOpen()) {
        if (m_portrait && !onTop) {
            m_opened = true;
            m_router.push(pageLocation);
        }
        return;
    }
    // Closed from the page or by a control that left it on top.
    if (onTop)
        m_router.pop();
}

void NowPlayingPageOpener::updatePageShown()
{
    // A page that went from the stack another way (the sidebar) took now
    // playing with it.
    const bool inStack =
        std::any_of(m_router.stack().cbegin(), m_router.stack().cend(),
                    [](const RoutePage &page) { return page.routePath == pageLocation; });
    // Cleared before the flag is lowered, as that call can come back through
    // onNowPlayingOpenChanged, which then finds the page not on top and pops nothing.
    if (m_opened && !inStack) {
        m_opened = false;
        GlobalFlags::instance().setNowPlayingOpen(false);
    }
    const bool shown = m_router.location() == pageLocation;
    if (shown == m_pageShown)
        return;
    m_pageShown = shown;
    Q_EMIT pageShownChanged();
}
