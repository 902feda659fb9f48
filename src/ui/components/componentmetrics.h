#pragma once

#include "core/eventbus.h"
#include "core/enums.h"

#include <QObject>
#include <QQmlEngine>
#include <QSizeF>
#include <QVariant>

#include <optional>

// The size rules of the shared panels, dialogs and page frames, in logical
// pixels. The QML components lay out by these; the tests table them.

// Landscape when strictly wider than high (a square window is portrait).
bool isLandscapeScreen(QSizeF window);

// A panel's size: a fixed height unless none, infinite or not positive, else
// half the screen in portrait and all of it in landscape; the full width in
// portrait, else the fixed width or 40 % of the screen. Never beyond the screen.
QSizeF modalPanelSize(std::optional<double> height, std::optional<double> width, bool landscape,
                      QSizeF screen);

// Which corners of a panel are rounded (radius 16): all of a floating one,
// the top two of a bottom sheet, none of a side sheet.
struct PanelCorners {
    bool topLeft = false;
    bool topRight = false;
    bool bottomLeft = false;
    bool bottomRight = false;
    bool operator==(const PanelCorners &) const = default;
};
PanelCorners modalPanelCorners(bool floating, bool landscape);
inline constexpr double modalPanelRadius = 16;

// A confirm dialog's height: none in portrait (the panel's default), else the
// larger of half the available height and 300.
std::optional<double> confirmDialogHeight(bool landscape, double availableHeight);

// An action sheet: 48 per row, 70 for the header and the bottom inset. The
// panel keeps that natural height while it is under half the screen, in
// portrait or when asked to; the list scrolls only past half the screen.
struct ActionSheetMetrics {
    double naturalHeight = 0;
    std::optional<double> panelHeight; // none: the panel's default
    bool scrollable = false;
    bool operator==(const ActionSheetMetrics &) const = default;
};
ActionSheetMetrics actionSheetMetrics(int itemCount, double bottomInset, double screenHeight,
                                      bool landscape, bool keepNaturalHeight);

// The text-input dialog's box: 400 at most, 48 clear of each side.
double textInputDialogWidth(double windowWidth);

// The space below a page's last item, above the player bar.
double pageBottomPadding(double bottomSafeInset, int musicControllerOffset);

// The theme with the background picture (the dark look).
bool isDefaultTheme(ThemeType type);
bool isDefaultTheme();

// The line under the end of a list: the quote, else the user's own text,
// else "到底啦" / "No more data"; a blank text counts as none.
QString listEndText(const std::optional<QString> &quote, const std::optional<QString> &tips);

// The same rules for QML (`Metrics`), with the settings of this run. An
// undefined argument stands for none.
class ComponentMetrics : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(Metrics)
    QML_SINGLETON
    // A desktop window has no bottom inset.
    Q_PROPERTY(double bottomSafeInset READ bottomSafeInset CONSTANT)
    Q_PROPERTY(double pageBottomPadding READ pageBottomPadding NOTIFY settingsChanged)
    Q_PROPERTY(bool defaultTheme READ defaultTheme NOTIFY settingsChanged)
    Q_PROPERTY(double panelRadius READ panelRadius CONSTANT)
public:
    // Follows the appearance of `engine`'s window. Not default-constructible,
    // so that QML makes it through create().
    explicit ComponentMetrics(QQmlEngine *engine);
    static ComponentMetrics *create(QQmlEngine *engine, QJSEngine *);

    double bottomSafeInset() const { return 0; }
    double pageBottomPadding() const;
    bool defaultTheme() const { return isDefaultTheme(); }
    static double panelRadius() { return modalPanelRadius; }

    Q_INVOKABLE bool landscapeScreen(double width, double height) const;
    Q_INVOKABLE QSizeF panelSize(const QVariant &height, const QVariant &width, bool landscape,
                                 double screenWidth, double screenHeight) const;
    // {topLeft, topRight, bottomLeft, bottomRight} as radii.
    Q_INVOKABLE QVariantMap panelCorners(bool floating, bool landscape) const;
    Q_INVOKABLE QVariant confirmDialogHeight(bool landscape, double availableHeight) const;
    // {naturalHeight, panelHeight (undefined for the default), scrollable}
    Q_INVOKABLE QVariantMap actionSheet(int itemCount, double screenHeight, bool landscape,
                                        bool keepNaturalHeight) const;
    Q_INVOKABLE double textInputWidth(double windowWidth) const;
    Q_INVOKABLE QString listEndText(bool hasQuote, const QString &quote) const;

    // After the theme pages or a display setting changed.
    Q_INVOKABLE void refresh() { Q_EMIT settingsChanged(); }

Q_SIGNALS:
    void settingsChanged();

private:
    Subscription m_settings;
};
