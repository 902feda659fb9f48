/*
 * Holds the one theme state that C++ and QML share. Stored settings become a ThemeConfig through
 * fromSettings(), which maps the theme type to a mode. applyThemeChange() closes the now-playing
 * panel, then passes the config to setConfig(), which emits themeChanged only when a value
 * differs; the delayed event follows in either case.
 */
#include "themenotifier.h"

#include "core/appruntime.h"
#include "core/appsettings.h"
#include "core/settingsgroups.h"
#include "ui/appstate/globalflags.h"
#include "ui/appstate/shellevents.h"

#include <QTimer>

using namespace std::chrono_literals;

ThemeNotifier &ThemeNotifier::instance()
{
    // Allocated once and not deleted, so no destructor runs at exit while QML may still hold it.
    static ThemeNotifier *notifier = new ThemeNotifier();
    return *notifier;
}

ThemeNotifier *ThemeNotifier::create(QQmlEngine *, QJSEngine *)
{
    // Without this the QML engine would own the singleton it gets here and delete it.
    QQmlEngine::setObjectOwnership(&instance(), QQmlEngine::CppOwnership);
    return &instance();
}

ThemeConfig ThemeNotifier::config() const
{
    return {m_primaryColor, m_themeMode};
}

void ThemeNotifier::setConfig(const ThemeConfig &config)
{
    if (config == this->config())
        return;
    m_primaryColor = config.primaryColor;
    m_themeMode = config.themeMode;
    Q_EMIT themeChanged();
}

void ThemeNotifier::applyThemeChange(const ThemeConfig &config)
{
    GlobalFlags::instance().setNowPlayingOpen(false);
    setConfig(config);
    // One event per change, each 500 ms after its own change.
    QTimer::singleShot(500ms, Qt::PreciseTimer, this,
                       [] { AppRuntime::eventBus().post(ThemeAppliedEvent()); });
}

ThemeConfig ThemeConfig::fromSettings(const ThemeSettings &settings)
{
    return {settings.primaryColor ? QRgb(*settings.primaryColor) : defaultPrimaryColor,
            themeModeForThemeType(settings.themeType)};
}

ThemeNotifier::ThemeMode themeModeForThemeType(ThemeType type)
{
    switch (type) {
    case ThemeType::darkTheme:
    case ThemeType::defaultTheme:
        return ThemeNotifier::ThemeMode::dark;
    case ThemeType::lightTheme:
        return ThemeNotifier::ThemeMode::light;
    case ThemeType::systemTheme:
        break;
    }
    return ThemeNotifier::ThemeMode::system;
}

ThemeNotifier::ThemeMode themeModeForThemeType()
{
    // Until the settings are loaded, a default-constructed ThemeSettings supplies the type.
    return themeModeForThemeType(AppSettings::isLoaded() ? AppSettings::theme().themeType
                                                         : ThemeSettings().themeType);
}
