/*
 * Works out the shell's background from the theme settings on every read. Nothing is cached, so a
 * SettingsChangedEvent only needs to emit backgroundChanged() for bindings to ask again.
 */
#include "homeshellstate.h"

#include "core/appruntime.h"
#include "core/appsettings.h"
#include "core/events.h"

#include <QFileInfo>

using namespace Qt::StringLiterals;

HomeShellState::HomeShellState(QObject *parent) : HomeShellState(AppRuntime::eventBus(), parent)
{
}

HomeShellState::HomeShellState(EventBus &bus, QObject *parent) : QObject(parent)
{
    m_settingsSubscription =
        bus.listen<SettingsChangedEvent>(this, [this](const SettingsChangedEvent &) { refresh(); });
}

void HomeShellState::refresh()
{
    Q_EMIT backgroundChanged();
}

bool HomeShellState::showBackground() const
{
    return AppSettings::isLoaded() && AppSettings::theme().themeType == ThemeType::defaultTheme;
}

QUrl HomeShellState::defaultBackground()
{
    return QUrl(u"qrc:/Velloria/assets/images/background.png"_s);
}

QUrl HomeShellState::backgroundImageProvider()
{
    if (AppSettings::isLoaded()) {
        const std::optional<QString> &custom = AppSettings::theme().customBackground;
        // isFile() also turns down a folder, and a picture deleted after it was chosen gives way
        // to the built-in one at the next read.
        if (custom && !custom->isEmpty() && QFileInfo(*custom).isFile())
            return QUrl::fromLocalFile(*custom);
    }
    return defaultBackground();
}

QUrl HomeShellState::backgroundSource() const
{
    return backgroundImageProvider();
}

double HomeShellState::backgroundBlur() const
{
    if (!AppSettings::isLoaded())
        return 0;
    const std::optional<double> blur = AppSettings::theme().customBackgroundBlur;
    // An unset, zero or negative blur becomes 0: -2 gives 0, while 3.5 stays 3.5.
    return blur && *blur > 0 ? *blur : 0;
}
