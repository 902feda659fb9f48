/*
 * Answers whether the look is dark and signals views when that may have changed, passing on
 * ThemeController's changes as darkChanged.
 */
#include "appearancenotifier.h"

#include "core/appsettings.h"
#include "themecontroller.h"

AppearanceNotifier::AppearanceNotifier(QObject *parent) : QObject(parent)
{
    connect(&ThemeController::instance(), &ThemeController::changed, this,
            &AppearanceNotifier::darkChanged);
}

AppearanceNotifier *AppearanceNotifier::create(QQmlEngine *, QJSEngine *)
{
    return new AppearanceNotifier();
}

bool AppearanceNotifier::dark() const
{
    // Computed on each read, with the default theme type until settings are loaded; bindings read
    // it again only after darkChanged.
    const ThemeType type =
        AppSettings::isLoaded() ? AppSettings::theme().themeType : ThemeSettings().themeType;
    return isDarkAppearance(type, ThemeController::instance().kitDark());
}

void AppearanceNotifier::notify()
{
    Q_EMIT changed();
    Q_EMIT darkChanged();
}
