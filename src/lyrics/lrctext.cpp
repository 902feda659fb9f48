/*
 * Formats times as LRC tags and flattens a JSON lyric into LRC text. The conversion checks the
 * outer shape first, then builds the lines one by one, and a line it cannot read makes it hand
 * back the input text instead of a partial lyric.
 */
#include "lrctext.h"

#include "core/utils.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

using namespace Qt::StringLiterals;

QString lyricTimeTag(qint64 ms)
{
    // For 83456 ms this gives 1 minute, 83 % 60 = 23 seconds and 456 ms, so "[01:23.456]".
    const qint64 minutes = ms / 60000;
    const qint64 seconds = ms / 1000 % 60;
    const qint64 millis = ms % 1000;
    return u'[' + QString::number(minutes).rightJustified(2, u'0') + u':' +
           QString::number(seconds).rightJustified(2, u'0') + u'.' +
           QString::number(millis).rightJustified(3, u'0') + u']';
}

namespace {

// Whole non-negative milliseconds; none for anything else.
std::optional<qint64> startOf(const QJsonValue &value)
{
    if (!value.isDouble())
        return std::nullopt;
    const double start = value.toDouble();
    // The upper limit keeps the cast to qint64 in range, and doubles up to it still hold whole
    // numbers exactly.
    if (start < 0 || start != std::floor(start) || start > 1e15)
        return std::nullopt;
    return qint64(start);
}

std::optional<QString> linesToLrc(const QJsonArray &lines)
{
    QString lrc;
    for (const QJsonValue &line : lines) {
        if (!line.isObject())
            return std::nullopt;
        const QJsonObject entry = line.toObject();
        const QJsonValue value = entry.value(u"value"_s);
        const QJsonValue start = entry.value(u"start"_s);
        if (!value.isString())
            return std::nullopt;
        // An entry without a start becomes an untimed line, while a start of the wrong kind
        // rejects the whole list.
        if (start.isUndefined() || start.isNull()) {
            lrc += value.toString() + u'\n';
            continue;
        }
        const auto ms = startOf(start);
        if (!ms)
            return std::nullopt;
        lrc += lyricTimeTag(*ms) + u' ' + value.toString() + u'\n';
    }
    return lrc;
}

} // namespace

std::optional<QString> structuredLyricsToLrc(const std::optional<QString> &value)
{
    if (isBlank(value))
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(value->toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return value;
    const QJsonArray list = document.array();
    if (list.isEmpty())
        return std::nullopt;
    const QJsonValue first = list.first();
    if (!first.isObject() || !first.toObject().value(u"line"_s).isArray())
        return value;
    // Only the first entry of the list is read.
    if (auto lrc = linesToLrc(first.toObject().value(u"line"_s).toArray()))
        return lrc;
    return value;
}
