#pragma once

#include "colorscheme.h"
#include "core/enums.h"

#include <QColor>
#include <QObject>
#include <QQmlEngine>

#include <optional>

class ThemeNotifier;

// What every view can look the theme up from: the root's theme notifier and
// the desktop's own light and dark schemes (none without a desktop accent).
struct ThemeScope {
    const ThemeNotifier *notifier = nullptr;
    std::optional<ColorScheme> lightDynamic;
    std::optional<ColorScheme> darkDynamic;
};

// The general theme of the main window: the scheme (with the page background
// in place of the scheme's) and the colours the shared components take from it.
struct GeneralTheme {
    ColorScheme scheme;
    QColor appBar;       // app bars: surface, no elevation
    QColor onAppBar;     //   their content: on-surface
    QColor selectedTile; // a selected list tile: secondary
    QColor tabIndicator; // 2-px line under the selected tab: primary
    QColor tabSelectedLabel;
    QColor tabLabel;      // unselected tabs: on-surface-variant
    QColor navigationBar; // bottom navigation, flat: surface-variant
    QColor navigationSelected;
    QColor navigationItem;

    bool operator==(const GeneralTheme &) const = default;
};

// The scheme for one brightness: from the desktop's scheme when the user chose
// no colour of their own and the desktop has one; otherwise from `colour`
// harmonised toward the theme notifier's primary colour.
ColorScheme buildColorScheme(const ThemeScope &scope, bool dark, QRgb colour);
// Black page background.
GeneralTheme buildDarkTheme(const ThemeScope &scope, QRgb colour);
// 0xFFF2F2F7 page background.
GeneralTheme buildLightTheme(const ThemeScope &scope, QRgb colour);

// The dark look: the default theme always, any other when the control kit's
// theme is dark.
bool isDarkAppearance(ThemeType type, bool kitDark);

// The one Theme of the views: the scheme's roles, the component colours and the
// fixed sizes of the main window's general theme. Rebuilt when the theme
// notifier, the desktop's look or the main window asks.
class ThemeController : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(Theme)
    QML_SINGLETON
    Q_PROPERTY(ColorScheme colors READ colors NOTIFY changed)
    Q_PROPERTY(bool dark READ dark NOTIFY changed)
    Q_PROPERTY(QColor appBar READ appBar NOTIFY changed)
    Q_PROPERTY(QColor onAppBar READ onAppBar NOTIFY changed)
    Q_PROPERTY(QColor selectedTile READ selectedTile NOTIFY changed)
    Q_PROPERTY(QColor tabIndicator READ tabIndicator NOTIFY changed)
    Q_PROPERTY(QColor tabSelectedLabel READ tabSelectedLabel NOTIFY changed)
    Q_PROPERTY(QColor tabLabel READ tabLabel NOTIFY changed)
    Q_PROPERTY(QColor navigationBar READ navigationBar NOTIFY changed)
    Q_PROPERTY(QColor navigationSelected READ navigationSelected NOTIFY changed)
    Q_PROPERTY(QColor navigationItem READ navigationItem NOTIFY changed)
    Q_PROPERTY(int cardRadius READ cardRadius CONSTANT)
    Q_PROPERTY(int listTileRadius READ listTileRadius CONSTANT)
    Q_PROPERTY(int tabIndicatorHeight READ tabIndicatorHeight CONSTANT)
public:
    static ThemeController &instance();
    // The views' first look starts reading the desktop's appearance.
    static ThemeController *create(QQmlEngine *, QJSEngine *);

    ThemeScope scope() const;
    // The brightness of the control kit's theme: the notifier's mode, the
    // desktop's preference for the system mode.
    bool kitDark() const;
    const GeneralTheme &general() const { return m_general; }
    // Builds the general theme again from the settings, the notifier and the desktop.
    void rebuild();

    const ColorScheme &colors() const { return m_general.scheme; }
    bool dark() const { return m_general.scheme.dark; }
    QColor appBar() const { return m_general.appBar; }
    QColor onAppBar() const { return m_general.onAppBar; }
    QColor selectedTile() const { return m_general.selectedTile; }
    QColor tabIndicator() const { return m_general.tabIndicator; }
    QColor tabSelectedLabel() const { return m_general.tabSelectedLabel; }
    QColor tabLabel() const { return m_general.tabLabel; }
    QColor navigationBar() const { return m_general.navigationBar; }
    QColor navigationSelected() const { return m_general.navigationSelected; }
    QColor navigationItem() const { return m_general.navigationItem; }
    static int cardRadius() { return 8; }
    static int listTileRadius() { return 8; }
    static int tabIndicatorHeight() { return 2; }

Q_SIGNALS:
    void changed();

private:
    ThemeController();
    void updateDynamicSchemes();

    std::optional<ColorScheme> m_lightDynamic;
    std::optional<ColorScheme> m_darkDynamic;
    GeneralTheme m_general;
};
