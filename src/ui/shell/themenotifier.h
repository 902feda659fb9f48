#pragma once

#include "core/enums.h"

#include <QColor>
#include <QObject>
#include <QQmlEngine>

// The root view's theme: primary colour and theme mode.
class ThemeNotifier : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QColor primaryColor READ primaryColor WRITE setPrimaryColor NOTIFY themeChanged)
    Q_PROPERTY(ThemeMode themeMode READ themeMode WRITE setThemeMode NOTIFY themeChanged)
    Q_PROPERTY(bool dark READ dark NOTIFY themeChanged)
public:
    enum class ThemeMode { system, light, dark };
    Q_ENUM(ThemeMode)

    static ThemeNotifier &instance();
    static ThemeNotifier *create(QQmlEngine *, QJSEngine *);

    QColor primaryColor() const { return m_primaryColor; }
    void setPrimaryColor(const QColor &color);
    ThemeMode themeMode() const { return m_themeMode; }
    void setThemeMode(ThemeMode mode);
    bool dark() const;

Q_SIGNALS:
    void themeChanged();

private:
    ThemeNotifier() = default;
    QColor m_primaryColor = QColor::fromRgba(0xFF013C6B);
    ThemeMode m_themeMode = ThemeMode::system;
};

// The theme mode of a stored theme type: the default theme is the dark one.
ThemeNotifier::ThemeMode themeModeForThemeType(ThemeType type);
