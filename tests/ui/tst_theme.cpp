/*
 * Covers the way from theme settings and desktop appearance to the colours in use: the theme mode,
 * the seed of the colour scheme, the light and dark themes built from it, and the controller that
 * serves them. AppSettings, DesktopAppearance, ThemeNotifier and ThemeController are shared by all
 * tests, so init resets the first three, and tests that need a known controller state call rebuild
 * themselves. The remaining tests look at the delayed event after a theme change and at reading
 * the desktop portal's values.
 */
#include "core/appruntime.h"
#include "core/appsettings.h"
#include "logcapture.h"
#include "servers/musicserversettings.h"
#include "testenvironment.h"
#include "ui/appstate/globalflags.h"
#include "ui/appstate/shellevents.h"
#include "ui/theme/colorscheme.h"
#include "ui/theme/desktopappearance.h"
#include "ui/theme/themecontroller.h"
#include "ui/theme/themenotifier.h"

#include <QDBusArgument>
#include <QDBusVariant>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QtTest>

using namespace Qt::StringLiterals;

class TestTheme : public QObject {
    Q_OBJECT

    static ThemeScope scopeWith(std::optional<QRgb> accent)
    {
        // With no accent both dynamic schemes stay empty, as on a desktop that reports none.
        ThemeScope scope{&ThemeNotifier::instance(), std::nullopt, std::nullopt};
        if (accent) {
            scope.lightDynamic = ColorScheme::fromSeed(*accent, false);
            scope.darkDynamic = ColorScheme::fromSeed(*accent, true);
        }
        return scope;
    }

private Q_SLOTS:
    // Puts back the state shared by the tests. A colour or theme type left by an earlier test
    // would otherwise change the seeds expected in the next one.
    void init()
    {
        AppSettings::useFreshDefaultsForTests();
        DesktopAppearance::instance().resetForTests();
        ThemeNotifier::instance().setConfig(ThemeConfig());
    }

    void themeModeOfEachType()
    {
        using M = ThemeNotifier::ThemeMode;
        // The default theme is a dark one and does not follow the system.
        QCOMPARE(themeModeForThemeType(ThemeType::defaultTheme), M::dark);
        QCOMPARE(themeModeForThemeType(ThemeType::darkTheme), M::dark);
        QCOMPARE(themeModeForThemeType(ThemeType::lightTheme), M::light);
        QCOMPARE(themeModeForThemeType(ThemeType::systemTheme), M::system);
        ThemeSettings settings;
        // Untouched settings already hold a primary colour, the default one, so the config does
        // not need a fallback.
        QCOMPARE(ThemeConfig::fromSettings(settings).primaryColor, 0xFF013C6Bu);
        settings.primaryColor = 0xFF336699;
        QCOMPARE(ThemeConfig::fromSettings(settings).primaryColor, 0xFF336699u);
    }

    // The theme type travels as an int and is cast back in the test. The default theme is dark
    // with either kit value, while the system theme takes the kit's.
    void darkAppearance_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("kitDark");
        QTest::addColumn<bool>("dark");
        QTest::newRow("default theme, light kit") << int(ThemeType::defaultTheme) << false << true;
        QTest::newRow("default theme, dark kit") << int(ThemeType::defaultTheme) << true << true;
        QTest::newRow("light theme") << int(ThemeType::lightTheme) << false << false;
        QTest::newRow("dark theme") << int(ThemeType::darkTheme) << true << true;
        QTest::newRow("system theme, light system")
            << int(ThemeType::systemTheme) << false << false;
        QTest::newRow("system theme, dark system") << int(ThemeType::systemTheme) << true << true;
    }

    void darkAppearance()
    {
        QFETCH(int, type);
        QFETCH(bool, kitDark);
        QFETCH(bool, dark);
        QCOMPARE(isDarkAppearance(ThemeType(type), kitDark), dark);
    }

    void seedOfTheScheme()
    {
        // The accent passes through fromSeed twice: first it makes the desktop's dynamic scheme,
        // then the primary colour of that scheme seeds the final one. The expected values repeat
        // both steps, since seeding with the accent directly is a different calculation.
        const QRgb accent = 0xFF6750A4;
        // No colour of the user's own: the desktop's scheme gives the seed.
        QCOMPARE(buildColorScheme(scopeWith(accent), false, defaultPrimaryColor),
                 ColorScheme::fromSeed(ColorScheme::fromSeed(accent, false).primary.rgba(), false));
        // The dark scheme takes its seed from the dark dynamic scheme, not from the light one.
        QCOMPARE(buildColorScheme(scopeWith(accent), true, defaultPrimaryColor),
                 ColorScheme::fromSeed(ColorScheme::fromSeed(accent, true).primary.rgba(), true));
        // Neither: the default colour.
        QCOMPARE(buildColorScheme(scopeWith(std::nullopt), false, defaultPrimaryColor),
                 ColorScheme::fromSeed(0xFF013C6B, false));
        // A colour of the user's own wins over the desktop; harmonised toward the
        // notifier's colour, which the settings page set to the same, it stays.
        AppSettings::theme().primaryColor = 0xFFFA2BEC;
        // Harmonising turns the hue toward the notifier's colour. With both colours equal there is
        // no distance to cover, so the seed comes out unchanged, and the accent in the scope is
        // ignored.
        ThemeNotifier::instance().setConfig({0xFFFA2BEC, ThemeNotifier::ThemeMode::dark});
        QCOMPARE(buildColorScheme(scopeWith(accent), true, 0xFFFA2BEC),
                 ColorScheme::fromSeed(0xFFFA2BEC, true));
        // Toward another colour it turns at most 15 degrees.
        ThemeNotifier::instance().setConfig({0xFF0000FF, ThemeNotifier::ThemeMode::dark});
        // Red and blue are far apart, so the turn reaches its limit and 0xFFFF0000 becomes the
        // seed 0xFFFB0057. The settings still hold the pink from above, which shows that the
        // colour passed in is the one that gets harmonised.
        QCOMPARE(buildColorScheme(scopeWith(std::nullopt), false, 0xFFFF0000),
                 ColorScheme::fromSeed(0xFFFB0057, false));
    }

    void generalThemes()
    {
        const GeneralTheme dark = buildDarkTheme(scopeWith(std::nullopt), defaultPrimaryColor);
        // The scope has no accent and the settings are fresh, so the default colour is the seed
        // and this scheme can serve as the reference.
        const ColorScheme darkScheme = ColorScheme::fromSeed(defaultPrimaryColor, true);
        QVERIFY(dark.scheme.dark);
        // The background is a fixed black and does not come from the seeded scheme; the light
        // theme below has its own fixed value.
        QCOMPARE(dark.scheme.background.rgba(), 0xFF000000u);
        QCOMPARE(dark.scheme.primary, darkScheme.primary);
        QCOMPARE(dark.scheme.surface, darkScheme.surface);
        // The bars, tiles and tabs have no colours of their own: each takes a role of the seeded
        // scheme.
        QCOMPARE(dark.appBar, darkScheme.surface);
        QCOMPARE(dark.onAppBar, darkScheme.onSurface);
        QCOMPARE(dark.selectedTile, darkScheme.secondary);
        QCOMPARE(dark.tabIndicator, darkScheme.primary);
        QCOMPARE(dark.tabLabel, darkScheme.onSurfaceVariant);
        QCOMPARE(dark.navigationBar, darkScheme.surfaceVariant);
        QCOMPARE(dark.navigationSelected, darkScheme.onSurface);
        const GeneralTheme light = buildLightTheme(scopeWith(std::nullopt), defaultPrimaryColor);
        QVERIFY(!light.scheme.dark);
        QCOMPARE(light.scheme.background.rgba(), 0xFFF2F2F7u);
        QCOMPARE(light.scheme.primary, ColorScheme::fromSeed(defaultPrimaryColor, false).primary);
    }

    void controllerFollowsSettingsAndDesktop()
    {
        ThemeController &theme = ThemeController::instance();
        // The default theme is dark whatever the desktop says.
        DesktopAppearance::instance().setForTests(std::nullopt, false);
        // The controller is a singleton that may still hold the colours of an earlier test, so it
        // is built again before the first check.
        theme.rebuild();
        QVERIFY(theme.dark());
        QCOMPARE(theme.colors().background.rgba(), 0xFF000000u);

        // A saved theme type shows once the main window builds again.
        AppSettings::theme().themeType = ThemeType::systemTheme;
        ThemeNotifier::instance().setConfig(ThemeConfig::fromSettings(AppSettings::theme()));
        theme.rebuild();
        QVERIFY(!theme.dark());
        QCOMPARE(theme.colors().background.rgba(), 0xFFF2F2F7u);
        // No rebuild follows: once the theme type is system, a change of the desktop reaches the
        // controller by itself.
        DesktopAppearance::instance().setForTests(0xFF0000FF, true);
        QVERIFY(theme.dark());
        // The desktop's accent seeds the scheme while the user chose no colour.
        QCOMPARE(theme.colors().primary,
                 ColorScheme::fromSeed(ColorScheme::fromSeed(0xFF0000FF, true).primary.rgba(), true)
                     .primary);
        AppSettings::theme().primaryColor = 0xFFFA2BEC;
        // A new primary colour also shows without a rebuild, unlike the theme type above.
        ThemeNotifier::instance().setConfig(ThemeConfig::fromSettings(AppSettings::theme()));
        // The primary of the dark scheme is a light tone derived from the user's pink, not the
        // pink itself. The mask leaves the alpha byte out of the comparison.
        QCOMPARE(theme.colors().primary.rgb() & 0xFFFFFF, 0xFFABEEu);
    }

    // applyThemeChange does its work in two parts. Closing the now-playing page, storing the
    // config and emitting themeChanged happen before it returns; ThemeAppliedEvent follows later
    // from the event loop.
    void themeChangeClosesNowPlayingAndIsAppliedLater()
    {
        QObject context;
        QList<qint64> applied;
        QElapsedTimer clock;
        AppRuntime::eventBus().listen<ThemeAppliedEvent>(
            &context, [&](const ThemeAppliedEvent &) { applied << clock.elapsed(); });
        GlobalFlags::instance().setNowPlayingOpen(true);
        QSignalSpy themeChanged(&ThemeNotifier::instance(), &ThemeNotifier::themeChanged);

        // Started before the call, so the measured time cannot come out shorter than the real
        // delay.
        clock.start();
        const ThemeConfig light{0xFF112233, ThemeNotifier::ThemeMode::light};
        ThemeNotifier::instance().applyThemeChange(light);
        QVERIFY(!GlobalFlags::instance().nowPlayingOpen());
        QCOMPARE(ThemeNotifier::instance().config(), light);
        QCOMPARE(themeChanged.size(), 1);
        // Checked before the event loop has run: an event sent during the call would already be in
        // the list.
        QVERIFY(applied.isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(applied.size(), 1, 5000);
        // Timers may round a little; the event never comes at once.
        QVERIFY2(applied.first() >= 480, qPrintable(QString::number(applied.first())));
    }

    void portalValues()
    {
        // The portal gives each channel as a fraction from 0 to 1. It is scaled to 255 and
        // rounded, so 0.5 becomes 127.5 and then 128.
        QCOMPARE(DesktopAppearance::accentFromPortal(QVariantList{1.0, 0.5, 0.0}),
                 std::optional<QRgb>(qRgb(255, 128, 0)));
        // Wrapped once more, as older portals answer.
        QCOMPARE(DesktopAppearance::accentFromPortal(QVariant::fromValue(
                     QDBusVariant(QVariant::fromValue(QDBusVariant(QVariantList{0.0, 0.0, 1.0}))))),
                 std::optional<QRgb>(qRgb(0, 0, 255)));
        // Out of range means no accent chosen.
        QCOMPARE(DesktopAppearance::accentFromPortal(QVariantList{-1.0, -1.0, -1.0}), std::nullopt);
        // An accent needs three channels; a shorter list or a value of another type counts as no
        // accent.
        QCOMPARE(DesktopAppearance::accentFromPortal(QVariantList{0.1, 0.2}), std::nullopt);
        QCOMPARE(DesktopAppearance::accentFromPortal(u"blue"_s), std::nullopt);
        // In the portal's colour scheme setting 1 prefers dark, 2 prefers light and 0 has no
        // preference. Unknown numbers and an empty value are treated like 0, so that a default can
        // apply.
        QCOMPARE(DesktopAppearance::darkFromPortal(1u), std::optional<bool>(true));
        QCOMPARE(DesktopAppearance::darkFromPortal(2u), std::optional<bool>(false));
        QCOMPARE(DesktopAppearance::darkFromPortal(0u), std::nullopt);
        QCOMPARE(DesktopAppearance::darkFromPortal(7u), std::nullopt);
        QCOMPARE(DesktopAppearance::darkFromPortal(QVariant()), std::nullopt);
    }

    void aFailedReadKeepsTheDefaultAndLogsOnce()
    {
        LogCapture log;
        DesktopAppearance &appearance = DesktopAppearance::instance();
        // Naming a connection that was never opened gives a disconnected one, so the read fails
        // without needing a real bus.
        const QDBusConnection nowhere(u"velloria-no-bus"_s);
        QVERIFY(!nowhere.isConnected());
        appearance.start(nowhere);
        // The second start fails like the first, but the message must stand in the log only once.
        appearance.start(nowhere);
        QCOMPARE(appearance.accentColor(), std::nullopt);
        QCOMPARE(appearance.prefersDark(), std::nullopt);
        QCOMPARE(log.text().count(u"读取系统外观失败，使用默认主题"_s), 1);
        // With no accent and no dark preference known, the theme falls back to the default dark
        // scheme and its default seed.
        ThemeController::instance().rebuild();
        QCOMPARE(ThemeController::instance().colors().primary,
                 ColorScheme::fromSeed(0xFF013C6B, true).primary);
    }
};

VELLORIA_TEST_GUI_MAIN(TestTheme)
#include "tst_theme.moc"
