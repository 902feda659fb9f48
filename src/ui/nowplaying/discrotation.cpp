/*
 * Maps the playing state and theme settings to an action for the album disc and applies it to a
 * DiscRotation. Two rule functions choose the action, and apply turns it into flags and signals
 * for the view.
 */
#include "discrotation.h"

#include "core/settingsgroups.h"

DiscRotationAction modelDiscRotationAction(bool playing, const ThemeSettings &theme)
{
    if (theme.powerSaveMode || theme.albumCoverStyle != AlbumCoverStyle::circle)
        return DiscRotationAction::reset;
    return playing ? DiscRotationAction::repeat : DiscRotationAction::stop;
}

// With a square cover and no power saving this gives stop even while playing, where the page's
// rule gives reset.
DiscRotationAction panelDiscRotationAction(bool playing, const ThemeSettings &theme)
{
    if (playing && theme.albumCoverStyle == AlbumCoverStyle::circle && !theme.powerSaveMode)
        return DiscRotationAction::repeat;
    return theme.powerSaveMode ? DiscRotationAction::reset : DiscRotationAction::stop;
}

void DiscRotation::apply(DiscRotationAction action)
{
    const bool wasTurning = m_turning;
    const bool wasAtRest = m_atRest;
    switch (action) {
    case DiscRotationAction::reset:
        m_turning = false;
        m_atRest = true;
        // Sent on every reset, even when no flag changes, whereas turningChanged needs a real
        // change.
        Q_EMIT resetRequested();
        break;
    case DiscRotationAction::repeat:
        m_turning = true;
        m_atRest = false;
        break;
    // Leaves m_atRest alone: a disc stopped mid-turn is not at rest, one stopped after a reset
    // still is.
    case DiscRotationAction::stop:
        m_turning = false;
        break;
    }
    if (wasTurning != m_turning || wasAtRest != m_atRest)
        Q_EMIT turningChanged();
}

void updateModelDiscRotation(DiscRotation &rotation, bool playing, const ThemeSettings &theme)
{
    rotation.apply(modelDiscRotationAction(playing, theme));
}

void updateDiscRotation(DiscRotation &rotation, bool playing, const ThemeSettings &theme)
{
    rotation.apply(panelDiscRotationAction(playing, theme));
}
