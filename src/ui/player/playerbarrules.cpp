/*
 * Works out the colours, texts and album link of the player bar from plain values. The functions
 * keep no state, and those with wording take the language as a flag, so the same input gives the
 * same result. The tint and the status text are built from the smaller helpers for lightness and
 * clock.
 */
#include "playerbarrules.h"

#include "core/enums.h"
#include "core/utils.h"
#include "ui/shell/routetable.h"

using namespace Qt::StringLiterals;

QColor colorWithLightness(const QColor &color, double lightness)
{
    // Hue, saturation and alpha are kept. A grey has hue -1, which fromHslF() accepts.
    const QColor hsl = color.toHsl();
    return QColor::fromHslF(hsl.hslHueF(), hsl.hslSaturationF(), std::clamp(lightness, 0.0, 1.0),
                            hsl.alphaF())
        .toRgb();
}

QColor playerBarTintTarget(const std::optional<CoverPalette> &palette)
{
    QRgb base = playerBarDefaultColor;
    // Muted wins over vibrant; the default stays when the palette has neither.
    if (palette && palette->muted)
        base = *palette->muted;
    else if (palette && palette->vibrant)
        base = *palette->vibrant;
    // A fixed lightness gives pale and dark covers a tint of the same depth.
    return colorWithLightness(QColor::fromRgba(base), 0.32);
}

QString playerBarClock(std::optional<PlayerDuration> time)
{
    // Negative or missing times become 0, and fractions of a second are cut off.
    const qint64 seconds = std::max<qint64>(
        0,
        std::chrono::duration_cast<std::chrono::seconds>(time.value_or(PlayerDuration(0))).count());
    // Minutes do not roll over into hours: 125 s gives 02:05 and 3725 s gives 62:05.
    return u"%1:%2"_s.arg(seconds / 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

QString playerBarStatusText(std::optional<PlayerDuration> position,
                            std::optional<PlayerDuration> duration, bool transcoding,
                            const std::optional<QString> &sleepTimerRemaining, bool chinese)
{
    QString suffix;
    // Transcoding takes precedence, so the sleep timer's time is hidden while it lasts.
    if (transcoding)
        suffix = u"("_s + (chinese ? u"正在转码"_s : u"Transcoding..."_s) + u")"_s;
    else if (sleepTimerRemaining)
        suffix = u"("_s + *sleepTimerRemaining + u")"_s;
    return playerBarClock(position) + u" / "_s + playerBarClock(duration) + u" "_s + suffix;
}

TitleLines idleTitleLines(bool chinese)
{
    return {u"Velloria"_s, chinese ? u"连接你的音乐"_s : u"Connect your music"_s};
}

TitleLines queuedSongLines(const QueueItem &item)
{
    return {item->title, joinWithDash(item->artist, item->album)};
}

TitleLines currentSongLines(const QueueItem &item)
{
    return {item->title, item->artist + u" - "_s + item->album};
}

TitleLines lyricTitleLines(const CurrentLyricLine &line)
{
    // The last line has no successor, so the previous line is shown instead; the true flag puts it
    // on top, which keeps the lyrics in reading order.
    if (line.nextLine)
        return {line.currentLine.value_or(QString()), *line.nextLine};
    return {line.currentLine.value_or(QString()), line.previousLine.value_or(QString()), true};
}

QString albumLocationOfItem(const QueueItem &item, bool chinese)
{
    // A year of -1 stands for none and is written as a word.
    const QString year =
        item->year == -1 ? (chinese ? u"未知"_s : u"Unknown"_s) : QString::number(item->year);
    const QString subtitle = (chinese ? u"年代: "_s : u"year: "_s) + year;
    return buildLocation(u"/songs"_s, {{u"type"_s, songSourceTypeText(SongSourceType::album)},
                                       {u"id"_s, item->details().albumId},
                                       {u"pageTitle"_s, item->album},
                                       {u"pageSubTitle"_s, subtitle}});
}
