/*
 * Edits the lyric look in the held theme settings and previews it on a built-in sample lyric. The
 * sample is parsed once, in the constructor, while the style is worked out again at each read, so
 * the preview follows changed(). Colours and sizes come from fixed tables, and a row's position is
 * the index that QML hands back to choose it. Choosing a colour or size writes the held group,
 * saves it, emits changed() for this page and then posts an event for the rest of the application.
 */
#include "lyricstylesettingspagestate.h"

#include "core/appruntime.h"
#include "core/appsettings.h"
#include "core/events.h"
#include "core/localization.h"
#include "core/logging.h"
#include "core/settingsstore.h"
#include "core/tasks.h"
#include "lyricstext/lyricreadermodel.h"
#include "ui/nowplaying/backdropimageprovider.h"
#include "ui/nowplaying/coverimagenotifier.h"
#include "ui/overlay/modaloverlaynotifier.h"
#include "ui/theme/themecontroller.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

ThemeSettings &held()
{
    // Used until the settings are loaded. It outlives any one page, and save() does nothing while
    // it is in use.
    static ThemeSettings unloaded;
    return AppSettings::isLoaded() ? AppSettings::theme() : unloaded;
}

void save()
{
    if (AppSettings::isLoaded())
        saveThemeSettings();
}

// Reaches listeners on the application's event bus, which changed() does not. The new value must
// be in the held group before this is called.
void announce()
{
    AppRuntime::eventBus().post(SettingsChangedEvent{});
}

struct LyricColor {
    const char16_t *english;
    const char16_t *chinese;
    std::optional<QRgb> color; // none: the theme's primary colour
};

// The row order is the index chooseColor() takes. Each colour may appear once only, since a saved
// colour is matched by value and a duplicate would tick two rows.
const LyricColor lyricColors[] = {
    {u"Primary Color", u"主题色", std::nullopt},
    {u"White", u"白色", 0xFFFFFFFF},
    {u"Red", u"红色", 0xFFF44336},
    {u"Pink", u"粉色", 0xFFE91E63},
    {u"Purple", u"紫色", 0xFF9C27B0},
    {u"Deep purple", u"深紫色", 0xFF673AB7},
    {u"Indigo", u"靛蓝色", 0xFF3F51B5},
    {u"Blue", u"蓝色", 0xFF2196F3},
    {u"Light blue", u"浅蓝色", 0xFF03A9F4},
    {u"Cyan", u"青色", 0xFF00BCD4},
    {u"Teal", u"蓝绿色", 0xFF009688},
    {u"Green", u"绿色", 0xFF4CAF50},
    {u"Light green", u"浅绿色", 0xFF8BC34A},
    {u"Yellow", u"黄色", 0xFFFFEB3B},
    {u"Amber", u"琥珀色", 0xFFFFC107},
    {u"Orange", u"橙色", 0xFFFF9800},
    {u"Deep orange", u"深橙色", 0xFFFF5722},
    {u"Brown", u"棕色", 0xFF795548},
};

struct TextSize {
    const char16_t *english;
    const char16_t *chinese;
    double points;
};

// The menu's order, not the order of size. The first row must stay the default, because
// textSizeText() falls back to it.
const TextSize textSizes[] = {{u"Default", u"默认", 16},
                              {u"Small", u"小", 12},
                              {u"Medium", u"中", 20},
                              {u"Large", u"大", 24},
                              {u"Extremely Large", u"极大", 32}};

// Works for both tables, as it needs only the fields english and chinese.
template <typename Entry> QString nameOf(const Entry &entry)
{
    return pickText(QString::fromUtf16(entry.chinese), QString::fromUtf16(entry.english));
}

QColor themePrimary()
{
    return ThemeController::instance().colors().primary;
}

// Six lines a second apart and their translations; the preview stands at 3 s.
const char16_t sampleLyric[] = u"[00:00.000]The city lights are turning on\n"
                               u"[00:01.000]One by one along the river\n"
                               u"[00:02.000]I hum the song you used to sing\n"
                               u"[00:03.000]And the night begins to shimmer\n"
                               u"[00:04.000]Every window holds a story\n"
                               u"[00:05.000]Every story finds a singer\n";
// Carries the same time stamps as sampleLyric; a line changed in one needs its partner changed in
// the other.
const char16_t sampleTranslation[] = u"[00:00.000]城市的灯一盏盏亮起\n"
                                     u"[00:01.000]沿着河岸一个接一个\n"
                                     u"[00:02.000]我哼着你曾唱过的歌\n"
                                     u"[00:03.000]夜色开始闪烁\n"
                                     u"[00:04.000]每扇窗都藏着一个故事\n"
                                     u"[00:05.000]每个故事都等来一个歌者\n";
constexpr qint64 samplePositionMs = 3000;

} // namespace

double lyricStylePreviewHeight(double freeHeight, double bottomInset)
{
    // With an inset of 34, a free height of 250 gives 216, 400 gives 300, and 20 gives 0 instead
    // of a negative height.
    return std::clamp(freeHeight - bottomInset, 0.0, 300.0);
}

LyricStyleSettingsPageState::LyricStyleSettingsPageState(QObject *parent)
    : QObject(parent), m_background(new CoverImageNotifier(this))
{
    // The model lives only in this constructor; its texts are copied into the rows QML reads.
    // Those properties are CONSTANT, so they must be complete before the constructor returns.
    const LyricReaderModel sample(QString::fromUtf16(sampleLyric),
                                  QString::fromUtf16(sampleTranslation));
    for (const LyricReaderLine &line : sample.lines())
        m_previewLines.append(
            QVariantMap{{u"mainText"_s, line.mainText}, {u"translation"_s, line.translationText}});
    // Taken from the same model as the rows, so the index counts the lines as they were parsed.
    m_previewIndex = int(sample.indexAt(samplePositionMs));
    // The colour of "Primary Color" follows the theme.
    connect(&ThemeController::instance(), &ThemeController::changed, this,
            &LyricStyleSettingsPageState::changed);
}

void LyricStyleSettingsPageState::setOverlay(ModalOverlayNotifier *overlay)
{
    // The page sets its overlay as it is made, once its engine is known: the
    // preview's background is served by that engine.
    BackdropImageProvider::ensureInstalled(qmlEngine(this));
    // Comes after the provider is installed, so setting the overlay already held, or null at the
    // start, still installs it.
    if (overlay == m_overlay)
        return;
    m_overlay = overlay;
    Q_EMIT overlayChanged();
}

bool LyricStyleSettingsPageState::ignoreEmptyLine() const
{
    return held().ignoreEmptyLine;
}

QColor LyricStyleSettingsPageState::lyricColor() const
{
    const std::optional<qint64> saved = held().playingLyricColor;
    // A saved colour wins over the theme; without one, each read asks the theme again.
    return saved ? QColor::fromRgba(QRgb(*saved)) : themePrimary();
}

QVariantList LyricStyleSettingsPageState::colorChoices() const
{
    const std::optional<qint64> saved = held().playingLyricColor;
    QVariantList rows;
    for (const LyricColor &entry : lyricColors) {
        // With nothing saved, only the row without a colour is ticked. A saved 0xFFF44336 ticks
        // Red. A saved colour that is not in the table ticks no row, even if it equals the theme's
        // primary colour.
        const bool checked = saved ? entry.color && qint64(*entry.color) == *saved : !entry.color;
        rows.append(
            QVariantMap{{u"label"_s, nameOf(entry)},
                        {u"color"_s, entry.color ? QColor::fromRgba(*entry.color) : themePrimary()},
                        {u"checked"_s, checked}});
    }
    return rows;
}

int LyricStyleSettingsPageState::textSizeIndex() const
{
    const double saved = held().playingLyricTextSize;
    for (int i = 0; i < int(std::size(textSizes)); ++i)
        if (textSizes[i].points == saved)
            return i;
    return -1;
}

QString LyricStyleSettingsPageState::textSizeText() const
{
    const int index = textSizeIndex();
    // A size outside the table gives index -1, which is raised to 0: a saved 18 reads as the
    // default entry while the menu has no current row.
    return nameOf(textSizes[std::max(index, 0)]);
}

QVariantList LyricStyleSettingsPageState::textSizeChoices() const
{
    QVariantList rows;
    for (int i = 0; i < int(std::size(textSizes)); ++i)
        rows.append(QVariantMap{{u"value"_s, i}, {u"label"_s, nameOf(textSizes[i])}});
    return rows;
}

LyricViewStyle LyricStyleSettingsPageState::style() const
{
    // The primary colour is passed in at each read, so the theme's signal, forwarded as changed()
    // by the constructor, is enough to restyle the preview.
    return lyricViewStyle(held(), themePrimary());
}

void LyricStyleSettingsPageState::setIgnoreEmptyLine(bool on)
{
    held().ignoreEmptyLine = on;
    save();
    Q_EMIT changed();
    // Without an overlay the setting is still saved; only the closing and the toast are left out.
    if (m_overlay)
        m_overlay->closeOverlayWithSuccessToast(pickText(u"操作成功"_s, u"Operation successful"_s));
}

void LyricStyleSettingsPageState::chooseColor(int index)
{
    if (index < 0 || index >= int(std::size(lyricColors)))
        return;
    const LyricColor &entry = lyricColors[index];
    // Closing is started but not waited for, so the colour is stored whether or not the sheet has
    // finished closing.
    if (m_overlay)
        fireAndForget(m_overlay->closeModalOverlay(), u"关闭弹窗失败："_s);
    logInfo(u"修改播放歌词颜色："_s + nameOf(entry));
    // The primary row stores no colour rather than today's primary, so the lyric keeps following
    // later theme changes.
    held().playingLyricColor = entry.color ? std::optional<qint64>(*entry.color) : std::nullopt;
    save();
    Q_EMIT changed();
    announce();
}

void LyricStyleSettingsPageState::chooseTextSize(int index)
{
    // When the saved size is not in the table, textSizeIndex() is -1 and no row counts as current,
    // so even the default entry can be chosen and stored.
    if (index < 0 || index >= int(std::size(textSizes)) || index == textSizeIndex())
        return;
    held().playingLyricTextSize = textSizes[index].points;
    save();
    Q_EMIT changed();
    announce();
}
