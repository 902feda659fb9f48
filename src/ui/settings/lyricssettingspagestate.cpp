/*
 * Shows and edits the lyric part of the held player settings, and passes changes on to the
 * status-bar and desktop-lyric controllers. Getters bring numbers into the sliders' ranges as they
 * are read and leave the stored ones alone. A change is written to the held group first and only
 * then announced by changed(), saved or sent on, so whoever reads the group in answer finds the
 * new value. Steps of the desktop-lyric sliders share one delayed save, while finished choices are
 * saved at once.
 */
#include "lyricssettingspagestate.h"

#include "core/appsettings.h"
#include "core/debounce.h"
#include "core/localization.h"
#include "core/logging.h"
#include "core/settingsstore.h"
#include "core/tasks.h"
#include "desktop/desktoplyricscontroller.h"
#include "desktop/statusbarcontroller.h"

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// The group as held; its defaults while the settings are not loaded, when
// changes stay in this page alone.
PlayerSettings &held()
{
    // One copy for the whole process, so the reference stays valid after the call. Nothing merges
    // it into the loaded group later.
    static PlayerSettings unloaded;
    return AppSettings::isLoaded() ? AppSettings::player() : unloaded;
}

double clampedTo(double value, double low, double high)
{
    // std::clamp would hand NaN straight back, since every comparison with it is false, and
    // converting NaN to int is undefined. It becomes the low end instead.
    return std::isnan(value) ? low : std::clamp(value, low, high);
}

struct Label {
    const char16_t *english;
    const char16_t *chinese;
};
// The index is the number of the DesktopLyricDisplayType value: displayType() casts the stored
// value to it and chooseDisplayType() casts it back. Reordering rows would change what a saved
// type means.
constexpr Label displayTypeLabels[] = {{u"Single Line", u"单行歌词"},
                                       {u"Double Line", u"双行歌词"},
                                       {u"Single Line with Translation", u"单行歌词+翻译"}};

QString displayTypeLabel(int type)
{
    // The stored type comes here unchecked, so a number outside the table gives an empty text
    // instead of a read past its end.
    if (type < 0 || type >= int(std::size(displayTypeLabels)))
        return {};
    return pickText(QString::fromUtf16(displayTypeLabels[type].chinese),
                    QString::fromUtf16(displayTypeLabels[type].english));
}

} // namespace

double desktopLyricOffsetMax(double windowHeight, double offset)
{
    // A window 600 high gives 500; with a stored offset of 700 the top is 700.
    return std::max(windowHeight - 100.0, offset);
}

Debouncer &lyricSettingsSaveDebounced()
{
    // Allocated once and never deleted, so no page owns it and no destructor runs for it at exit.
    static Debouncer *debouncer = new Debouncer(1s, [] {
        // Asked when the delay ends, not when the slider moved.
        if (AppSettings::isLoaded())
            savePlayerSettings();
    });
    return *debouncer;
}

LyricsSettingsPageState::LyricsSettingsPageState(QObject *parent) : QObject(parent)
{
    // The flag first, so the overlay's first message already says it is
    // shown for this page.
    if (DesktopLyricsController *controller = DesktopLyricsController::instance())
        fireAndForget(controller->enterLyricSettingsPage(), u"打开桌面歌词失败："_s);
}

LyricsSettingsPageState::~LyricsSettingsPageState()
{
    if (DesktopLyricsController *controller = DesktopLyricsController::instance())
        fireAndForget(controller->leaveLyricSettingsPage(), u"关闭桌面歌词失败："_s);
}

bool LyricsSettingsPageState::statusBarLyric() const
{
    return held().enableStatusBarLyric;
}

int LyricsSettingsPageState::statusBarWidth() const
{
    return std::clamp(held().macStatusBarWidth, kStatusBarWidthMin, kStatusBarWidthMax);
}

QString LyricsSettingsPageState::statusBarWidthText() const
{
    return QString::number(statusBarWidth()) + u" pt"_s;
}

bool LyricsSettingsPageState::lockLyric() const
{
    return held().enableLockLyric;
}

bool LyricsSettingsPageState::desktopLyric() const
{
    return held().enableDesktopLyric;
}

int LyricsSettingsPageState::displayType() const
{
    return int(held().desktopLyricDisplayType);
}

QString LyricsSettingsPageState::displayTypeText() const
{
    return displayTypeLabel(displayType());
}

QVariantList LyricsSettingsPageState::displayTypeChoices() const
{
    QVariantList rows;
    for (int i = 0; i < int(std::size(displayTypeLabels)); ++i)
        rows.append(QVariantMap{{u"value"_s, i}, {u"label"_s, displayTypeLabel(i)}});
    return rows;
}

void LyricsSettingsPageState::setWindowHeight(double height)
{
    if (qFuzzyCompare(height, m_windowHeight))
        return;
    m_windowHeight = height;
    // The height is not saved, but offsetMax() and offset() are worked out from it, so their
    // bindings must be read again.
    Q_EMIT changed();
}

double LyricsSettingsPageState::offset() const
{
    // The top is never below the stored offset, so this clamp cannot lower it: 700 stays 700 in a
    // window 600 high. NaN reads as 0.
    return clampedTo(held().desktopLyricOffset, 0.0, offsetMax());
}

double LyricsSettingsPageState::offsetMax() const
{
    return desktopLyricOffsetMax(m_windowHeight, held().desktopLyricOffset);
}

double LyricsSettingsPageState::opacity() const
{
    return clampedTo(held().desktopLyricOpacity, 0.0, 1.0);
}

double LyricsSettingsPageState::textSize() const
{
    return clampedTo(held().desktopLyricTextSize, kDesktopLyricSizeMin, kDesktopLyricSizeMax);
}

QColor LyricsSettingsPageState::textColor() const
{
    // The low 32 bits are the colour as ARGB. fromRgba keeps the alpha byte, which the QColor
    // constructor taking a QRgb ignores.
    return QColor::fromRgba(QRgb(held().desktopLyricTextColor));
}

void LyricsSettingsPageState::setStatusBarLyric(bool on)
{
    held().enableStatusBarLyric = on;
    Q_EMIT changed();
    // Saved before the controller is looked up, so the choice is kept even when there is no status
    // bar to show it on.
    saveNow();
    StatusBarController *controller = StatusBarController::instance();
    if (!controller)
        return;
    if (on)
        fireAndForget(controller->showStatusItems(statusBarButtons(controller->manager()),
                                                  double(held().macStatusBarWidth)),
                      u"显示状态栏失败："_s);
    else
        fireAndForget(controller->hideStatusItems(), u"隐藏状态栏失败："_s);
}

// Stores and shows a width already in range; saving is left to the caller, so a drag does not
// write the settings at each step.
void LyricsSettingsPageState::showWidth(int width)
{
    held().macStatusBarWidth = width;
    Q_EMIT changed();
    // Only the width: the item keeps its buttons while it is resized.
    if (StatusBarController *controller = StatusBarController::instance())
        fireAndForget(controller->showStatusItems(std::nullopt, double(width)),
                      u"显示状态栏失败："_s);
}

void LyricsSettingsPageState::moveStatusBarWidth(double width)
{
    // Clamped before the cast, which drops the fraction: 199.9 becomes 199, 320 becomes 300 and
    // NaN becomes 150.
    showWidth(int(clampedTo(width, kStatusBarWidthMin, kStatusBarWidthMax)));
}

void LyricsSettingsPageState::commitStatusBarWidth(double width)
{
    const int whole = int(clampedTo(width, kStatusBarWidthMin, kStatusBarWidthMax));
    // Compared with the stored width, not the shown one. After a drag the last step has usually
    // stored it, so only the save remains. A stored 400 is shown as 300, and committing 300 still
    // replaces it.
    if (whole != held().macStatusBarWidth)
        showWidth(whole);
    saveNow();
}

void LyricsSettingsPageState::setLockLyric(bool on)
{
    held().enableLockLyric = on;
    Q_EMIT changed();
    saveNow();
}

void LyricsSettingsPageState::chooseDisplayType(int type)
{
    // Picking the current type again ends here too, without a log line, a save or a message to the
    // overlay.
    if (type < 0 || type >= int(std::size(displayTypeLabels)) || type == displayType())
        return;
    logInfo(u"修改桌面歌词显示类型为："_s + displayTypeLabel(type));
    held().desktopLyricDisplayType = DesktopLyricDisplayType(type);
    Q_EMIT changed();
    saveNow();
    sendUpdate();
}

void LyricsSettingsPageState::resetDesktopLyric()
{
    // A fresh group supplies the defaults. Only the five fields of the desktop lyric's look are
    // copied; the switches and the status-bar width keep their values.
    const PlayerSettings defaults;
    PlayerSettings &settings = held();
    settings.desktopLyricDisplayType = defaults.desktopLyricDisplayType;
    settings.desktopLyricOffset = defaults.desktopLyricOffset;
    settings.desktopLyricOpacity = defaults.desktopLyricOpacity;
    settings.desktopLyricTextSize = defaults.desktopLyricTextSize;
    settings.desktopLyricTextColor = defaults.desktopLyricTextColor;
    Q_EMIT changed();
    sendUpdate();
    saveNow();
}

void LyricsSettingsPageState::moveOffset(double offset)
{
    // offsetMax() still sees the old offset here. With a window of 600 and 700 stored, a move to
    // 650 is accepted; afterwards the top is 650, so the slider cannot return to 700.
    held().desktopLyricOffset = clampedTo(offset, 0.0, offsetMax());
    debouncedChange();
}

void LyricsSettingsPageState::moveOpacity(double opacity)
{
    held().desktopLyricOpacity = clampedTo(opacity, 0.0, 1.0);
    debouncedChange();
}

void LyricsSettingsPageState::moveTextSize(double size)
{
    held().desktopLyricTextSize = clampedTo(size, kDesktopLyricSizeMin, kDesktopLyricSizeMax);
    debouncedChange();
}

void LyricsSettingsPageState::pickTextColor(const QColor &color)
{
    // An invalid QColor still gives a number from rgba(), which would be stored as if it had been
    // picked.
    if (!color.isValid())
        return;
    // rgba() is unsigned, so opaque white is stored as 4294967295 and not as -1.
    held().desktopLyricTextColor = qint64(color.rgba());
    Q_EMIT changed();
    sendUpdate();
    saveNow();
}

void LyricsSettingsPageState::debouncedChange()
{
    Q_EMIT changed();
    sendUpdate();
    // Steps at 0, 0.4 and 0.8 s lead to one save at about 1.8 s.
    lyricSettingsSaveDebounced().call();
}

void LyricsSettingsPageState::sendUpdate()
{
    // The call carries no values, so callers must have written the held group before it.
    if (DesktopLyricsController *controller = DesktopLyricsController::instance())
        fireAndForget(controller->sendSettingsUpdate(), u"发送桌面歌词失败："_s);
}

void LyricsSettingsPageState::saveNow()
{
    // A slider save still waiting in the debouncer is not cancelled by this one; it runs later and
    // saves the group again.
    if (AppSettings::isLoaded())
        savePlayerSettings();
}
