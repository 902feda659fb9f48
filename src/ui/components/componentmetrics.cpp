/*
 * Computes sizes, corner rounding, padding and closing texts for panels, dialogs and lists. The
 * free functions work on plain numbers and optionals. ComponentMetrics wraps them for QML: it
 * converts variants to optionals and back, and supplies the safe inset and the settings. It calls
 * refresh whenever the settings or the appearance change.
 */
#include "componentmetrics.h"

#include "core/appruntime.h"
#include "core/appsettings.h"
#include "core/events.h"
#include "core/localization.h"
#include "core/utils.h"
#include "ui/appstate/appnotifiers.h"
#include "ui/theme/appearancenotifier.h"

#include <cmath>

using namespace Qt::StringLiterals;

namespace {
// Undefined and null from QML become none, and so does a value that does not convert, such as the
// text "wide". Zero and negative numbers pass through; modalPanelSize sorts those out.
std::optional<double> optionalNumber(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    bool ok = false;
    const double number = value.toDouble(&ok);
    return ok ? std::optional<double>(number) : std::nullopt;
}

// Default settings stand in until the real ones are loaded, so metrics can be asked for early.
ThemeSettings themeSettings()
{
    return AppSettings::isLoaded() ? AppSettings::theme() : ThemeSettings();
}
} // namespace

bool isLandscapeScreen(QSizeF window)
{
    return window.width() > window.height();
}

// Portrait ignores the given width and spans the screen. With no sizes given, a landscape screen
// of 1000 by 600 yields a panel of 400 by 600, and a portrait screen of 400 by 800 yields 400 by
// 400.
QSizeF modalPanelSize(std::optional<double> height, std::optional<double> width, bool landscape,
                      QSizeF screen)
{
    // Zero, negative, infinite and NaN sizes count as not given and fall back to the screen-based
    // default.
    const bool fixedHeight = height && std::isfinite(*height) && *height > 0;
    double h = fixedHeight ? *height : (landscape ? screen.height() : screen.height() / 2);
    const bool fixedWidth = width && std::isfinite(*width) && *width > 0;
    double w = landscape ? (fixedWidth ? *width : screen.width() * 0.4) : screen.width();
    // The floor of zero is applied last, so a negative screen side gives 0 and not a negative
    // size.
    h = std::max(0.0, std::min(h, screen.height()));
    w = std::max(0.0, std::min(w, screen.width()));
    return {w, h};
}

PanelCorners modalPanelCorners(bool floating, bool landscape)
{
    // Floating is tested first, so a floating panel is round on all corners in portrait too.
    if (floating)
        return {true, true, true, true};
    if (!landscape)
        return {true, true, false, false};
    return {};
}

std::optional<double> confirmDialogHeight(bool landscape, double availableHeight)
{
    if (!landscape)
        return std::nullopt;
    // Half the available height, but at least 300: 800 gives 400 and 500 gives 300. Portrait
    // returned none above, which leaves the height to the caller.
    return std::max(availableHeight / 2, 300.0);
}

ActionSheetMetrics actionSheetMetrics(int itemCount, double bottomInset, double screenHeight,
                                      bool landscape, bool keepNaturalHeight)
{
    ActionSheetMetrics metrics;
    // Each item takes 48. Three items with an inset of 20 need 234; on a screen 800 high that is
    // under the half of 400, so in portrait it becomes the panel height. Eight items need 474, so
    // the panel height stays unset and the sheet scrolls.
    metrics.naturalHeight = 48.0 * std::max(0, itemCount) + 70 + bottomInset;
    const double half = screenHeight / 2;
    // Landscape takes the natural height only when keepNaturalHeight is set. Both comparisons with
    // the half are strict, so a sheet of exactly half the screen gets no panel height and does not
    // scroll.
    if (metrics.naturalHeight < half && (!landscape || keepNaturalHeight))
        metrics.panelHeight = metrics.naturalHeight;
    metrics.scrollable = metrics.naturalHeight > half;
    return metrics;
}

double textInputDialogWidth(double windowWidth)
{
    // Keeps 96 of the window's width free: 360 gives 264, 496 and more give 400, and anything
    // under 96 gives 0.
    return std::max(0.0, std::min(400.0, windowWidth - 96));
}

double pageBottomPadding(double bottomSafeInset, int musicControllerOffset)
{
    // An inset of 34 with an offset of 10 gives 104. Without an inset the fixed 76 takes the place
    // of inset plus 60, so the same offset gives 86.
    if (bottomSafeInset > 0)
        return bottomSafeInset + 60 + musicControllerOffset;
    return 76.0 + musicControllerOffset;
}

bool isDefaultTheme(ThemeType type)
{
    return type == ThemeType::defaultTheme;
}

bool isDefaultTheme()
{
    return isDefaultTheme(themeSettings().themeType);
}

QString listEndText(const std::optional<QString> &quote, const std::optional<QString> &tips)
{
    // A blank text would leave the line empty: the next choice stands in.
    if (!isBlank(quote))
        return *quote;
    if (!isBlank(tips))
        return *tips;
    return pickText(u"到底啦"_s, u"No more data"_s);
}

ComponentMetrics::ComponentMetrics(QQmlEngine *engine)
{
    m_settings = AppRuntime::eventBus().listen<SettingsChangedEvent>(
        this, [this](const SettingsChangedEvent &) { refresh(); });
    // If no appearance notifier is returned, settings events alone trigger a refresh.
    if (auto *appearance = appNotifier<AppearanceNotifier>(engine))
        connect(appearance, &AppearanceNotifier::changed, this, &ComponentMetrics::refresh);
}

ComponentMetrics *ComponentMetrics::create(QQmlEngine *engine, QJSEngine *)
{
    return new ComponentMetrics(engine);
}

double ComponentMetrics::pageBottomPadding() const
{
    // The leading :: selects the free function; the bare name would find this member, which takes
    // no arguments.
    return ::pageBottomPadding(bottomSafeInset(), themeSettings().musicControllerOffset);
}

bool ComponentMetrics::landscapeScreen(double width, double height) const
{
    return isLandscapeScreen({width, height});
}

QSizeF ComponentMetrics::panelSize(const QVariant &height, const QVariant &width, bool landscape,
                                   double screenWidth, double screenHeight) const
{
    return modalPanelSize(optionalNumber(height), optionalNumber(width), landscape,
                          {screenWidth, screenHeight});
}

QVariantMap ComponentMetrics::panelCorners(bool floating, bool landscape) const
{
    const PanelCorners corners = modalPanelCorners(floating, landscape);
    const auto radius = [](bool round) { return round ? modalPanelRadius : 0.0; };
    return {{u"topLeft"_s, radius(corners.topLeft)},
            {u"topRight"_s, radius(corners.topRight)},
            {u"bottomLeft"_s, radius(corners.bottomLeft)},
            {u"bottomRight"_s, radius(corners.bottomRight)}};
}

QVariant ComponentMetrics::confirmDialogHeight(bool landscape, double availableHeight) const
{
    const std::optional<double> height = ::confirmDialogHeight(landscape, availableHeight);
    // None becomes an invalid variant, which QML sees as undefined, so it can tell "no fixed
    // height" from a number.
    return height ? QVariant(*height) : QVariant();
}

QVariantMap ComponentMetrics::actionSheet(int itemCount, double screenHeight, bool landscape,
                                          bool keepNaturalHeight) const
{
    const ActionSheetMetrics metrics = actionSheetMetrics(
        itemCount, bottomSafeInset(), screenHeight, landscape, keepNaturalHeight);
    return {{u"naturalHeight"_s, metrics.naturalHeight},
            {u"panelHeight"_s, metrics.panelHeight ? QVariant(*metrics.panelHeight) : QVariant()},
            {u"scrollable"_s, metrics.scrollable}};
}

double ComponentMetrics::textInputWidth(double windowWidth) const
{
    return textInputDialogWidth(windowWidth);
}

QString ComponentMetrics::listEndText(bool hasQuote, const QString &quote) const
{
    const CustomContentSettings content =
        AppSettings::isLoaded() ? AppSettings::customContent() : CustomContentSettings();
    // The separate flag carries the absence of a quote, which a plain string argument cannot
    // express.
    return ::listEndText(hasQuote ? std::optional<QString>(quote) : std::nullopt,
                         content.listEndingTips);
}
