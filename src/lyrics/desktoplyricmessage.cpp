/*
 * Converts a lyric message to one line of JSON and back, and recovers such lines from a byte
 * stream that arrives in arbitrary pieces. The writer adds no line end, so whoever sends the text
 * must supply the "\n" that feed cuts at. Parsing keeps no state, but a MessageLineReader carries
 * an unfinished line from call to call, so each stream needs its own reader, fed in order.
 */
#include "desktoplyricmessage.h"

#include "core/settingscodec.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

using namespace Qt::StringLiterals;

namespace {

QJsonValue textOrNull(const std::optional<QString> &text)
{
    return text ? QJsonValue(*text) : QJsonValue(QJsonValue::Null);
}

// A missing key reads as undefined, so it takes the fallback just as 1 or "true" does.
bool readBool(const QJsonObject &object, const QString &key, bool fallback)
{
    const QJsonValue value = object.value(key);
    return value.isBool() ? value.toBool() : fallback;
}

std::optional<QString> readText(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    return value.isString() ? std::optional(value.toString()) : std::nullopt;
}

std::optional<PlayerSettings> readPlayerSettings(const QJsonObject &object)
{
    const QJsonValue value = object.value(u"playerSettings"_s);
    if (!value.isObject())
        return std::nullopt;
    // A throw while decoding costs only the settings; the other fields of the message are still
    // delivered.
    try {
        return settingsFromJson<PlayerSettings>(
            QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

} // namespace

QByteArray desktopLyricMessageToJson(const DesktopLyricMessage &message)
{
    QJsonObject object;
    object.insert(u"isPlaying"_s, message.isPlaying);
    object.insert(u"inSettingPage"_s, message.inSettingPage);
    object.insert(u"inBackground"_s, message.inBackground);
    object.insert(u"firstLine"_s, textOrNull(message.firstLine));
    object.insert(u"secondLine"_s, textOrNull(message.secondLine));
    object.insert(u"useLastLyric"_s, message.useLastLyric);
    // The settings text is parsed again so that it nests as an object; inserted as a string it
    // would fail the isObject check on reading.
    object.insert(
        u"playerSettings"_s,
        message.playerSettings
            ? QJsonValue(QJsonDocument::fromJson(settingsToJson(*message.playerSettings)).object())
            : QJsonValue(QJsonValue::Null));
    // Compact output holds no raw newline, which would split the message in two.
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

std::optional<DesktopLyricMessage> desktopLyricMessageFromJson(QByteArrayView line)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(line.toByteArray(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    DesktopLyricMessage message;
    message.isPlaying = readBool(object, u"isPlaying"_s, false);
    message.inSettingPage = readBool(object, u"inSettingPage"_s, false);
    message.inBackground = readBool(object, u"inBackground"_s, false);
    message.firstLine = readText(object, u"firstLine"_s);
    message.secondLine = readText(object, u"secondLine"_s);
    message.useLastLyric = readBool(object, u"useLastLyric"_s, true);
    message.playerSettings = readPlayerSettings(object);
    return message;
}

QList<QByteArray> MessageLineReader::feed(QByteArrayView bytes)
{
    QList<QByteArray> lines;
    qsizetype start = 0;
    while (start <= bytes.size()) {
        const qsizetype end = bytes.indexOf('\n', start);
        if (end < 0) {
            const QByteArrayView rest = bytes.sliced(start);
            if (m_discarding)
                break;
            // With a limit of 4, "abc" is held; a following "de" would make 5, so the held bytes
            // go and the line is counted here, once.
            if (m_pending.size() + rest.size() > m_limit) {
                m_pending.clear();
                m_discarding = true;
                ++m_dropped;
            } else {
                m_pending.append(rest);
            }
            break;
        }
        const QByteArrayView chunk = bytes.sliced(start, end - start);
        // This newline ends a line already counted as dropped, so only the flag is reset.
        if (m_discarding) {
            // The next line is read normally.
            m_discarding = false;
        } else if (m_pending.size() + chunk.size() > m_limit) {
            ++m_dropped;
        } else {
            m_pending.append(chunk);
            // Stripped only after the size check, so a "\r" counts towards the limit.
            if (m_pending.endsWith('\r'))
                m_pending.chop(1);
            lines.append(m_pending);
        }
        m_pending.clear();
        start = end + 1;
    }
    return lines;
}
