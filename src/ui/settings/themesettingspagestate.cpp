/*
 * Backs a settings page with a handful of theme options. Getters read the group through held();
 * the choose methods reject a bad or current index, write one field, call save() and then emit
 * changed(). Each label table is indexed by the integer value of its enum, so one number serves as
 * stored value, menu value and table position. What is sent beyond changed() differs by field: a
 * theme notification for type and colour, a SettingsChangedEvent for cover style and power saving,
 * nothing more for the home suggestion.
 */
#include "themesettingspagestate.h"

#include "core/appruntime.h"
#include "core/appsettings.h"
#include "core/events.h"
#include "core/localization.h"
#include "core/settingsstore.h"
#include "ui/appstate/appnotifiers.h"
#include "ui/theme/appearancenotifier.h"
#include "ui/theme/themecontroller.h"
#include "ui/theme/themenotifier.h"

using namespace Qt::StringLiterals;

namespace {

// The group as held; its defaults while the settings are not loaded, when
// changes stay in this page alone.
ThemeSettings &held()
{
    // Static, so the reference handed out stays valid and a change made before loading is still
    // there on the next call.
    static ThemeSettings unloaded;
    return AppSettings::isLoaded() ? AppSettings::theme() : unloaded;
}

void save()
{
    // Same test as in held(): the group is written out only when the change went into the loaded
    // settings.
    if (AppSettings::isLoaded())
        saveThemeSettings();
}

struct Label {
    // Both pointers refer to string literals, so a Label owns nothing and can be copied freely.
    const char16_t *english;
    const char16_t *chinese;
};

QString shown(const Label &label)
{
    // pickText() takes the Chinese text first, the reverse of the field order in Label.
    return pickText(QString::fromUtf16(label.chinese), QString::fromUtf16(label.english));
}

// The order must match the values of ThemeType, since chooseThemeType() casts a position in this
// table straight to the enum. The two tables below are tied to their enums in the same way.
constexpr Label themeTypeLabels[] = {{u"Default Theme", u"默认主题"},
                                     {u"Light Theme", u"浅色主题"},
                                     {u"Dark Theme", u"深色主题"},
                                     {u"Follow System", u"跟随系统"}};
constexpr Label homeSuggestionLabels[] = {{u"Song", u"歌曲"}, {u"Album", u"专辑"}};
constexpr Label coverStyleLabels[] = {{u"Circle", u"圆形"}, {u"Square", u"方形"}};

template <std::size_t N> QString labelAt(const Label (&labels)[N], int index)
{
    // The sign is tested before the cast, because -1 as std::size_t would be a huge number. A
    // value outside the table gives an empty text instead of a read past its end.
    return index >= 0 && std::size_t(index) < N ? shown(labels[index]) : QString();
}

template <std::size_t N> QVariantList choicesOf(const Label (&labels)[N])
{
    QVariantList rows;
    // The position goes out as "value" and comes back as the argument of the matching choose
    // method: for the cover styles 0 is Circle and 1 is Square.
    for (std::size_t i = 0; i < N; ++i)
        rows.append(QVariantMap{{u"value"_s, int(i)}, {u"label"_s, shown(labels[i])}});
    return rows;
}

QColor themePrimary()
{
    return ThemeController::instance().colors().primary;
}

// The primary colour the root view holds goes on with a new theme type, even
// when none is stored: the user keeps seeing the colour they saw.
void announceTheme(QRgb primary)
{
    // The mode is derived from the held type, so a caller that changes the type must store it
    // before calling this.
    ThemeChangedNotification{{primary, themeModeForThemeType(held().themeType)}}.dispatch();
}

} // namespace

const QList<PrimaryColorChoice> &primaryColorChoices()
{
    // Built on the first call and kept, so callers may hold the reference. The numbers are
    // 0xAARRGGBB, here all fully opaque.
    static const QList<PrimaryColorChoice> choices = {
        {u"Default", u"默认", std::nullopt}, {u"Red", u"红色", 0xFFF44336},
        {u"Pink", u"粉色", 0xFFE91E63},      {u"Purple", u"紫色", 0xFF9C27B0},
        {u"Indigo", u"靛蓝色", 0xFF3F51B5},  {u"Blue", u"蓝色", 0xFF2196F3},
        {u"Cyan", u"青色", 0xFF00BCD4},      {u"Teal", u"蓝绿色", 0xFF009688},
        {u"Green", u"绿色", 0xFF4CAF50},     {u"Lime", u"黄绿色", 0xFFCDDC39},
        {u"Yellow", u"黄色", 0xFFFFEB3B},    {u"Orange", u"橙色", 0xFFFF9800},
    };
    return choices;
}

ThemeSettingsPageState::ThemeSettingsPageState(QObject *parent) : QObject(parent)
{
    // The "Default" swatches show the theme's colour, which follows the theme.
    connect(&ThemeController::instance(), &ThemeController::changed, this,
            &ThemeSettingsPageState::changed);
}

int ThemeSettingsPageState::themeType() const
{
    return int(held().themeType);
}

QString ThemeSettingsPageState::themeTypeText() const
{
    return labelAt(themeTypeLabels, themeType());
}

QVariantList ThemeSettingsPageState::themeTypeChoices() const
{
    return choicesOf(themeTypeLabels);
}

int ThemeSettingsPageState::primaryColorIndex() const
{
    const std::optional<qint64> stored = held().primaryColor;
    const QList<PrimaryColorChoice> &choices = primaryColorChoices();
    for (qsizetype i = 0; i < choices.size(); ++i) {
        const std::optional<QRgb> color = choices[i].color;
        // With nothing stored only the entry without a colour matches, which is index 0. Otherwise
        // both sides are compared as qint64: 0xFFF44336 is 4294198070 there, not a negative
        // number, and gives index 1.
        if (stored ? color && qint64(*color) == *stored : !color)
            return int(i);
    }
    return -1;
}

QColor ThemeSettingsPageState::primaryColorSwatch() const
{
    const std::optional<qint64> stored = held().primaryColor;
    // The cast keeps the low 32 bits, and fromRgba() keeps their alpha, which a QColor made
    // directly from a QRgb would drop.
    return stored ? QColor::fromRgba(QRgb(*stored)) : themePrimary();
}

QVariantList ThemeSettingsPageState::primaryColorMenu() const
{
    QVariantList rows;
    const QList<PrimaryColorChoice> &choices = primaryColorChoices();
    for (qsizetype i = 0; i < choices.size(); ++i) {
        const PrimaryColorChoice &choice = choices[i];
        QVariantMap row{{u"value"_s, int(i)},
                        {u"label"_s, shown({choice.english, choice.chinese})}};
        // A row has either "color" or "themeColor", so the view can tell a fixed swatch from one
        // that must follow the theme.
        if (choice.color)
            row.insert(u"color"_s, QColor::fromRgba(*choice.color));
        else
            row.insert(u"themeColor"_s, true);
        rows.append(row);
    }
    return rows;
}

bool ThemeSettingsPageState::customBackgroundOffered() const
{
    // HomeShellState::showBackground() tests for the same type, so the option is offered just
    // where the picture can be seen.
    return held().themeType == ThemeType::defaultTheme;
}

int ThemeSettingsPageState::homeSuggestionType() const
{
    return int(held().homeSuggestionType);
}

QString ThemeSettingsPageState::homeSuggestionTypeText() const
{
    return labelAt(homeSuggestionLabels, homeSuggestionType());
}

QVariantList ThemeSettingsPageState::homeSuggestionTypeChoices() const
{
    return choicesOf(homeSuggestionLabels);
}

int ThemeSettingsPageState::albumCoverStyle() const
{
    return int(held().albumCoverStyle);
}

QString ThemeSettingsPageState::albumCoverStyleText() const
{
    return labelAt(coverStyleLabels, albumCoverStyle());
}

QVariantList ThemeSettingsPageState::albumCoverStyleChoices() const
{
    return choicesOf(coverStyleLabels);
}

bool ThemeSettingsPageState::powerSaveMode() const
{
    return held().powerSaveMode;
}

void ThemeSettingsPageState::chooseThemeType(int type)
{
    // The range test also guards the cast below: only 0 to 3 can become a ThemeType.
    if (type < 0 || type >= int(std::size(themeTypeLabels)) || type == themeType())
        return;
    held().themeType = ThemeType(type);
    save();
    // Comes after the new type is stored, since announceTheme() reads it back through held(). The
    // colour is taken from ThemeNotifier and not from the held group, which may have none.
    announceTheme(ThemeNotifier::instance().config().primaryColor);
    // The lookup may find no notifier; the choice is already saved and announced by then, so only
    // this notice is skipped.
    if (auto *appearance = appNotifier<AppearanceNotifier>(this))
        appearance->notify();
    Q_EMIT changed();
}

void ThemeSettingsPageState::choosePrimaryColor(int index)
{
    const QList<PrimaryColorChoice> &choices = primaryColorChoices();
    // While a colour outside the menu is stored, primaryColorIndex() is -1, so every entry of the
    // menu counts as a change, "Default" included.
    if (index < 0 || index >= choices.size() || index == primaryColorIndex())
        return;
    const std::optional<QRgb> color = choices[index].color;
    // Widened explicitly to the stored type; "Default" clears the field instead of storing a
    // colour.
    held().primaryColor = color ? std::optional<qint64>(*color) : std::nullopt;
    save();
    // With "Default" there is no colour to pass on, so the app's default primary colour is
    // announced, unlike a change of type, which keeps the colour in use.
    announceTheme(color.value_or(defaultPrimaryColor));
    Q_EMIT changed();
}

void ThemeSettingsPageState::chooseHomeSuggestionType(int type)
{
    if (type < 0 || type >= int(std::size(homeSuggestionLabels)) || type == homeSuggestionType())
        return;
    held().homeSuggestionType = HomeSuggestionType(type);
    save();
    Q_EMIT changed();
}

void ThemeSettingsPageState::chooseAlbumCoverStyle(int style)
{
    if (style < 0 || style >= int(std::size(coverStyleLabels)) || style == albumCoverStyle())
        return;
    held().albumCoverStyle = AlbumCoverStyle(style);
    save();
    Q_EMIT changed();
    // Posted after the new value is held, so a listener that reads the settings finds it there.
    // HomeShellState is one such listener.
    AppRuntime::eventBus().post(SettingsChangedEvent{});
}

void ThemeSettingsPageState::setPowerSaveMode(bool on)
{
    // There is no comparison with the held value here, so each call saves and posts the event,
    // even when the switch did not move.
    held().powerSaveMode = on;
    save();
    Q_EMIT changed();
    AppRuntime::eventBus().post(SettingsChangedEvent{});
}
