#include "appsettings.h"

#include "debounce.h"

using namespace std::chrono_literals;

namespace {
int g_configVersion = 0;
} // namespace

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
    static Debouncer *debouncer = new Debouncer(1s, nullptr);
    return *debouncer;
}

void AppSettings::setQueueSaver(std::function<void()> saver)
{
    saveQueueDebounced().setAction(std::move(saver));
}
