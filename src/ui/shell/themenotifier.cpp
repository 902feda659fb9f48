/*
 * Holds one shared theme for C++ and QML and works out whether it is dark. The setters signal only
 * on a real change, so writing the same value again notifies nobody.
 */
#include "themenotifier.h"

#include <QGuiApplication>
#include <QPalette>
#include <QStyleHints>

ThemeNotifier &ThemeNotifier::instance()
{
    static ThemeNotifier *notifier = new ThemeNotifier();
    return *notifier;
}

ThemeNotifier *ThemeNotifier::create(QQmlEngine *, QJSEngine *)
{
    // Without this the QML engine would own the singleton and delete it on shutdown, while C++ can
    // still reach it through instance().
    QQmlEngine::setObjectOwnership(&instance(), QQmlEngine::CppOwnership);
    return &instance();
}

void ThemeNotifier::setPrimaryColor(const QColor &color)
{
    if (color == m_primaryColor)
        return;
    m_primaryColor = color;
    Q_EMIT themeChanged();
}

void ThemeNotifier::setThemeMode(ThemeMode mode)
{
    if (mode == m_themeMode)
        return;
    m_themeMode = mode;
    Q_EMIT themeChanged();
}

bool ThemeNotifier::dark() const
{
    switch (m_themeMode) {
    case ThemeMode::dark:
        return true;
    case ThemeMode::light:
        return false;
    case ThemeMode::system:
        break;
    }
    // Qt 6.4 has no colour-scheme hint; a dark window palette is the system's dark mode.
    const QPalette palette = QGuiApplication::palette();
    // Window lightness 40 against text lightness 230 gives true; equal values give false.
    return palette.color(QPalette::Window).lightness() <
           palette.color(QPalette::WindowText).lightness();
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
