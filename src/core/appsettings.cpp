/*
 * Keeps one set of settings groups and a config version for the whole process. The group accessors
 * all go through one check that throws until setGroups has run, then return references into the
 * stored set, so a change made through one is seen by the next reader. Changing a group does not
 * save it.
 */
#include "appsettings.h"

#include "debounce.h"

#include <stdexcept>

using namespace std::chrono_literals;

namespace {
int g_configVersion = 0;
std::optional<AppSettings::Groups> g_groups;

AppSettings::Groups &groups()
{
    if (!g_groups)
        throw std::logic_error("settings read before they were loaded");
    return *g_groups;
}
} // namespace

bool AppSettings::isLoaded()
{
    return g_groups.has_value();
}

TransformSettings &AppSettings::transform()
{
    return groups().transform;
}
PlayModeSettings &AppSettings::playMode()
{
    return groups().playMode;
}
SortTypeSettings &AppSettings::sortType()
{
    return groups().sortType;
}
LibrarySettings &AppSettings::library()
{
    return groups().library;
}
PlayerSettings &AppSettings::player()
{
    return groups().player;
}
GestureSettings &AppSettings::gesture()
{
    return groups().gesture;
}
CustomApiSettings &AppSettings::customApi()
{
    return groups().customApi;
}
CustomContentSettings &AppSettings::customContent()
{
    return groups().customContent;
}
ThemeSettings &AppSettings::theme()
{
    return groups().theme;
}
DataFetchSettings &AppSettings::dataFetch()
{
    return groups().dataFetch;
}
ReplayGainSettings &AppSettings::replayGain()
{
    return groups().replayGain;
}
DisplaySettings &AppSettings::display()
{
    return groups().display;
}
WindowFrameSettings &AppSettings::windowFrame()
{
    return groups().windowFrame;
}

int AppSettings::configVersion()
{
    return g_configVersion;
}
void AppSettings::setConfigVersion(int version)
{
    g_configVersion = version;
}

Debouncer &AppSettings::saveQueueDebounced()
{
    // Made on first use with no parent and never deleted, so all callers share one delay.
    static Debouncer *debouncer = new Debouncer(1s, nullptr);
    return *debouncer;
}

void AppSettings::setQueueSaver(std::function<void()> saver)
{
    saveQueueDebounced().setAction(std::move(saver));
}

void AppSettings::setGroups(Groups loaded)
{
    g_groups = std::move(loaded);
}

void AppSettings::resetForTests()
{
    // Destroys the groups, so references taken from the accessors must not be used afterwards.
    g_groups.reset();
    g_configVersion = 0;
}
