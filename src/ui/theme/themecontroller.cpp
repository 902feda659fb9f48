/*
 * Builds the main window's colours and announces them when they change. rebuild() gathers the
 * stored settings, the notifier's mode and the desktop's accent and preference, picks the dark or
 * light builder, and the component colours are then taken from a scheme grown from one seed
 * colour. The desktop's schemes are cached, so they have to be refreshed before rebuild() reads
 * them through scope().
 */
#include "themecontroller.h"

#include "core/appsettings.h"
#include "desktopappearance.h"
#include "themenotifier.h"

#include <QGuiApplication>
#include <QPalette>

namespace {

ThemeSettings currentThemeSettings()
{
    // Until the settings are loaded, a default-constructed set stands in for them.
    return AppSettings::isLoaded() ? AppSettings::theme() : ThemeSettings();
}

GeneralTheme buildTheme(const ThemeScope &scope, bool dark, QRgb colour, QRgb background)
{
    GeneralTheme theme;
    theme.scheme = buildColorScheme(scope, dark, colour);
    theme.scheme.background = QColor::fromRgba(background);
    // A reference, so the background just replaced is what s shows too.
    const ColorScheme &s = theme.scheme;
    theme.appBar = s.surface;
    theme.onAppBar = s.onSurface;
    theme.selectedTile = s.secondary;
    theme.tabIndicator = s.primary;
    theme.tabSelectedLabel = s.primary;
    theme.tabLabel = s.onSurfaceVariant;
    theme.navigationBar = s.surfaceVariant.isValid() ? s.surfaceVariant : s.surface;
    theme.navigationSelected = s.onSurface;
    theme.navigationItem = s.onSurfaceVariant;
    return theme;
}

} // namespace

ColorScheme buildColorScheme(const ThemeScope &scope, bool dark, QRgb colour)
{
    const std::optional<ColorScheme> &system = dark ? scope.darkDynamic : scope.lightDynamic;
    QRgb seed = 0;
    // Asks the settings again because `colour` cannot tell: without a choice, rebuild() has
    // already filled it with the default.
    if (!currentThemeSettings().primaryColor && system) {
        // Only the desktop scheme's primary is used, as a seed and without harmonising; the other
        // roles are generated anew.
        seed = system->primary.rgba();
    } else {
        const QRgb toward =
            scope.notifier ? scope.notifier->config().primaryColor : defaultPrimaryColor;
        seed = harmonize(colour, toward);
    }
    return ColorScheme::fromSeed(seed, dark);
}

GeneralTheme buildDarkTheme(const ThemeScope &scope, QRgb colour)
{
    return buildTheme(scope, true, colour, 0xFF000000);
}

GeneralTheme buildLightTheme(const ThemeScope &scope, QRgb colour)
{
    return buildTheme(scope, false, colour, 0xFFF2F2F7);
}

bool isDarkAppearance(ThemeType type, bool kitDark)
{
    return type == ThemeType::defaultTheme || kitDark;
}

ThemeController &ThemeController::instance()
{
    static ThemeController *controller = new ThemeController();
    return *controller;
}

ThemeController *ThemeController::create(QQmlEngine *, QJSEngine *)
{
    // Without this the QML engine could take ownership and delete the object that instance() keeps
    // pointing to.
    QQmlEngine::setObjectOwnership(&instance(), QQmlEngine::CppOwnership);
    // Comes after instance() has built the controller and connected it, so the replies find a
    // listener. Calling instance() alone starts no reads.
    DesktopAppearance::instance().start();
    return &instance();
}

ThemeController::ThemeController()
{
    connect(&ThemeNotifier::instance(), &ThemeNotifier::themeChanged, this,
            &ThemeController::rebuild);
    connect(&DesktopAppearance::instance(), &DesktopAppearance::changed, this, [this] {
        // Must come first, or rebuild() would still see the schemes of the previous accent.
        updateDynamicSchemes();
        rebuild();
    });
    updateDynamicSchemes();
    rebuild();
}

void ThemeController::updateDynamicSchemes()
{
    const std::optional<QRgb> accent = DesktopAppearance::instance().accentColor();
    if (accent) {
        m_lightDynamic = ColorScheme::fromSeed(*accent, false);
        m_darkDynamic = ColorScheme::fromSeed(*accent, true);
    } else {
        // When the accent disappears, both schemes go with it and buildColorScheme() returns to
        // the harmonised colour.
        m_lightDynamic.reset();
        m_darkDynamic.reset();
    }
}

ThemeScope ThemeController::scope() const
{
    return {&ThemeNotifier::instance(), m_lightDynamic, m_darkDynamic};
}

bool ThemeController::kitDark() const
{
    switch (ThemeNotifier::instance().themeMode()) {
    case ThemeNotifier::ThemeMode::dark:
        return true;
    case ThemeNotifier::ThemeMode::light:
        return false;
    case ThemeNotifier::ThemeMode::system:
        break;
    }
    // Tests whether a preference is known, not whether it is dark; a known "light" also ends the
    // search here.
    if (const std::optional<bool> dark = DesktopAppearance::instance().prefersDark())
        return *dark;
    // Without a portal the platform palette is the desktop's word.
    const QPalette palette = QGuiApplication::palette();
    // A window darker than its text means a dark desktop; equal lightness counts as light.
    return palette.color(QPalette::Window).lightness() <
           palette.color(QPalette::WindowText).lightness();
}

void ThemeController::rebuild()
{
    const ThemeSettings settings = currentThemeSettings();
    const QRgb colour = settings.primaryColor ? QRgb(*settings.primaryColor) : defaultPrimaryColor;
    const ThemeScope current = scope();
    GeneralTheme next = isDarkAppearance(settings.themeType, kitDark())
                            ? buildDarkTheme(current, colour)
                            : buildLightTheme(current, colour);
    // Comparing the whole theme spares the views a refresh when an input changed without altering
    // a colour.
    if (next == m_general)
        return;
    m_general = std::move(next);
    Q_EMIT changed();
}
