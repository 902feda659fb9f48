/*
 * Turns incoming lyric messages into the values a desktop lyric overlay draws. applyLine parses a
 * line, applyMessage merges it with the previous message and stores it, and the getters compute
 * text, size, colour and place on demand from that state. One changed() signal serves the whole
 * set of properties, so new state behind a getter has to emit it too. Settings outlive the message
 * that brought them, until newer ones arrive or clear() runs.
 */
#include "desktoplyricsoverlaymodel.h"

#include "core/localization.h"

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// std::clamp lets NaN through because its comparisons come out false, so non-finite numbers are
// replaced before clamping.
double finiteOr(double value, double fallback)
{
    return std::isfinite(value) ? value : fallback;
}

} // namespace

DesktopLyricsOverlayModel &DesktopLyricsOverlayModel::instance()
{
    static DesktopLyricsOverlayModel *model = new DesktopLyricsOverlayModel();
    return *model;
}

DesktopLyricsOverlayModel *DesktopLyricsOverlayModel::create(QQmlEngine *, QJSEngine *)
{
    DesktopLyricsOverlayModel *model = &instance();
    // Otherwise the QML engine would own the object and delete it, leaving instance() with a
    // dangling pointer.
    QQmlEngine::setObjectOwnership(model, QQmlEngine::CppOwnership);
    return model;
}

void DesktopLyricsOverlayModel::applyLine(QByteArrayView line)
{
    if (std::optional<DesktopLyricMessage> message = desktopLyricMessageFromJson(line))
        applyMessage(std::move(*message));
}

void DesktopLyricsOverlayModel::applyMessage(DesktopLyricMessage message)
{
    // Fills only lines that are absent; a line sent as an empty string counts as given and
    // replaces the old one.
    if (message.useLastLyric) {
        if (!message.firstLine)
            message.firstLine = m_message.firstLine;
        if (!message.secondLine)
            message.secondLine = m_message.secondLine;
    }
    if (message.playerSettings)
        m_settings = message.playerSettings;
    m_message = std::move(message);
    Q_EMIT changed();
}

void DesktopLyricsOverlayModel::clear()
{
    m_message = DesktopLyricMessage();
    m_settings.reset();
    Q_EMIT changed();
}

bool DesktopLyricsOverlayModel::shown() const
{
    return m_settings && m_settings->enableDesktopLyric;
}

QString DesktopLyricsOverlayModel::firstLine() const
{
    if (m_message.isPlaying)
        return m_message.firstLine.value_or(QString());
    if (m_message.inBackground)
        return pickText(u"音乐已暂停，即将隐藏桌面歌词"_s,
                        u"Music is paused, desktop lyrics will be hidden soon"_s);
    return pickText(u"将在歌曲播放时显示歌词"_s,
                    u"Lyrics will be displayed when the song is playing"_s);
}

QString DesktopLyricsOverlayModel::secondLine() const
{
    return hasSecondLine() ? *m_message.secondLine : QString();
}

bool DesktopLyricsOverlayModel::hasSecondLine() const
{
    return m_message.isPlaying && m_message.secondLine.has_value();
}

double DesktopLyricsOverlayModel::textSize() const
{
    const double size = m_settings ? finiteOr(m_settings->desktopLyricTextSize, 14.0) : 14.0;
    return std::clamp(size, minTextSize, maxTextSize);
}

QColor DesktopLyricsOverlayModel::textColor() const
{
    // Opaque white without settings. The mask keeps the low 32 bits, so a negative -1 also becomes
    // 0xFFFFFFFF.
    const qint64 argb = m_settings ? m_settings->desktopLyricTextColor : 0xFFFFFFFF;
    return QColor::fromRgba(QRgb(quint32(argb & 0xFFFFFFFF)));
}

double DesktopLyricsOverlayModel::textOpacity() const
{
    const double opacity = m_settings ? finiteOr(m_settings->desktopLyricOpacity, 1.0) : 1.0;
    return std::clamp(opacity, 0.0, 1.0);
}

double DesktopLyricsOverlayModel::topOffset(double screenHeight) const
{
    const double offset = std::clamp(
        m_settings ? finiteOr(m_settings->desktopLyricOffset, 20.0) : 20.0, 0.0, maxOffset);
    // An offset beyond the screen is pulled back to leave room for two lines: height 600, offset
    // 800 and size 14 give 600 - 28 - 4 = 568. The initial height 0 gives 0.
    if (screenHeight < offset)
        return std::max(0.0, screenHeight - 2 * textSize() - 4);
    return offset;
}

void DesktopLyricsOverlayModel::setScreenHeight(double height)
{
    if (height == m_screenHeight)
        return;
    m_screenHeight = height;
    Q_EMIT changed();
}
