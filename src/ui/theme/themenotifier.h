#pragma once

#include "core/enums.h"

#include <QColor>
#include <QObject>
#include <QQmlEngine>
#include <QRgb>

struct ThemeConfig;
struct ThemeSettings;

// The root view's theme notifier: the current primary colour and theme mode.
// It lives as long as the root view, that is for the process.
class ThemeNotifier : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QColor primaryColor READ primaryColor NOTIFY themeChanged)
    Q_PROPERTY(ThemeMode themeMode READ themeMode NOTIFY themeChanged)
public:
    enum class ThemeMode { system, light, dark };
    Q_ENUM(ThemeMode)

    static ThemeNotifier &instance();
    static ThemeNotifier *create(QQmlEngine *, QJSEngine *);

    QColor primaryColor() const { return QColor::fromRgba(m_primaryColor); }
    ThemeMode themeMode() const { return m_themeMode; }
    ThemeConfig config() const;
    void setConfig(const ThemeConfig &config);

    // What the theme settings page announces after it saved a new theme type or
    // primary colour: the now-playing panel closes, the new config applies at
    // once and ThemeAppliedEvent follows 500 ms later.
    void applyThemeChange(const ThemeConfig &config);

Q_SIGNALS:
    void themeChanged();

private:
    ThemeNotifier() = default;
    QRgb m_primaryColor = 0xFF013C6B;
    ThemeMode m_themeMode = ThemeMode::system;
};

// The primary colour when the user chose none.
inline constexpr QRgb defaultPrimaryColor = 0xFF013C6B;

struct ThemeConfig {
    QRgb primaryColor = defaultPrimaryColor;
    ThemeNotifier::ThemeMode themeMode = ThemeNotifier::ThemeMode::system;

    // The stored primary colour (or the default) and the mode of the stored theme type.
    static ThemeConfig fromSettings(const ThemeSettings &settings);
    bool operator==(const ThemeConfig &) const = default;
};

// The theme mode of a stored theme type: the default theme is the dark one.
ThemeNotifier::ThemeMode themeModeForThemeType(ThemeType type);
// The mode of the theme type held in the settings.
ThemeNotifier::ThemeMode themeModeForThemeType();

// A new theme on its way from a settings page to the root view, which applies
// it and is the only one to handle it.
struct ThemeChangedNotification {
    ThemeConfig config;
    void dispatch() const { ThemeNotifier::instance().applyThemeChange(config); }
};
