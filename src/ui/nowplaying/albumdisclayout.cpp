/*
 * Works out the album disc's sizes for the view: a setter that gets a new value recomputes the
 * whole geometry from both stored sides, then emits changed().
 */
#include "albumdisclayout.h"

#include <algorithm>

AlbumDiscGeometry albumDiscGeometry(double width, double height)
{
    AlbumDiscGeometry g;
    if (height <= 0)
        return g;
    g.visible = true;
    // An area of 400 by 300 gives side 300, card 228, disc 252, inner circle 232 and cover 162.4.
    g.side = std::max(0.0, std::min(width, height));
    g.cardSide = std::max(0.0, g.side - 72);
    g.discSide = std::max(g.side - 48, 0.0);
    g.innerSide = std::max(g.discSide - 20, 0.0);
    g.coverSide = 0.7 * g.innerSide;
    return g;
}

void AlbumDiscLayout::setAreaWidth(double width)
{
    if (width == m_width)
        return;
    m_width = width;
    update();
}

void AlbumDiscLayout::setAreaHeight(double height)
{
    if (height == m_height)
        return;
    m_height = height;
    update();
}

void AlbumDiscLayout::update()
{
    m_geometry = albumDiscGeometry(m_width, m_height);
    Q_EMIT changed();
}
