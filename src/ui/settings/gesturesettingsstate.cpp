/*
 * Passes three switches through to the loaded gesture settings and keeps no copy of them. Each
 * setter goes through store, which writes the field, signals the view, saves the group and then
 * posts the settings event.
 */
#include "gesturesettingsstate.h"

#include "core/appruntime.h"
#include "core/appsettings.h"
#include "core/events.h"
#include "core/settingsstore.h"

GestureSettingsState::GestureSettingsState(QObject *parent) : QObject(parent)
{
}

bool GestureSettingsState::doubleTapBarCover() const
{
    return AppSettings::isLoaded() && AppSettings::gesture().doubleTapBarCover;
}

void GestureSettingsState::setDoubleTapBarCover(bool value)
{
    store(&GestureSettings::doubleTapBarCover, value);
}

bool GestureSettingsState::doubleTapBarLyric() const
{
    return AppSettings::isLoaded() && AppSettings::gesture().doubleTapBarLyric;
}

void GestureSettingsState::setDoubleTapBarLyric(bool value)
{
    store(&GestureSettings::doubleTapBarLyric, value);
}

bool GestureSettingsState::doubleTapNowPlayingList() const
{
    return AppSettings::isLoaded() && AppSettings::gesture().doubleTapNowPlayingList;
}

void GestureSettingsState::setDoubleTapNowPlayingList(bool value)
{
    store(&GestureSettings::doubleTapNowPlayingList, value);
}

void GestureSettingsState::store(bool GestureSettings::*field, bool value)
{
    // Before the settings are loaded a write is dropped without a signal, and the getters report
    // false.
    if (!AppSettings::isLoaded())
        return;
    // Written before the signal, because bindings call the getters again while changed is being
    // emitted.
    AppSettings::gesture().*field = value;
    Q_EMIT changed();
    saveGestureSettings();
    AppRuntime::eventBus().post(SettingsChangedEvent());
}
