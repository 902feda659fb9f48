/*
 * Keeps the app-wide player source without owning it; the getter returns null once that object is
 * destroyed.
 */
#include "playerstatesource.h"

#include <QPointer>

namespace {
QPointer<PlayerStateSource> g_source;
}

PlayerStateSource *playerStateSource()
{
    return g_source;
}

void setPlayerStateSource(PlayerStateSource *source)
{
    g_source = source;
}
