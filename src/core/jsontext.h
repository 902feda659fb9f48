#pragma once

// Private to the .cpp files that read and write the persisted JSON texts
// (settings groups, registry, saved queue); never include it from a public header.

#include <nlohmann/json.hpp>

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>
#include <stdexcept>

namespace JsonText {

using Json = nlohmann::ordered_json;

// Messages name keys and kinds only, never values: these texts hold secrets.
struct ReadError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

[[noreturn]] inline void fail(const std::string &key, const char *expected)
{
    throw ReadError("\"" + key + "\": expected " + expected);
}

inline Json parse(QByteArrayView text)
{
    // No exceptions from the parser: its messages quote the text around the fault.
    Json value = Json::parse(text.begin(), text.end(), nullptr, false);
    if (value.is_discarded())
        throw ReadError("not a JSON text");
    return value;
}

// Compact, keys in their order, reals with a fraction part, non-ASCII as it is.
inline QByteArray dump(const Json &value)
{
    const std::string text = value.dump(-1, ' ', false, Json::error_handler_t::replace);
    return QByteArray(text.data(), qsizetype(text.size()));
}

inline std::string utf8(const QString &text)
{
    return text.toStdString();
}
inline QString qtext(const std::string &text)
{
    return QString::fromStdString(text);
}

inline Json textOrNull(const std::optional<QString> &text)
{
    return text ? Json(utf8(*text)) : Json(nullptr);
}

inline Json textList(const QStringList &list)
{
    Json out = Json::array();
    for (const QString &item : list)
        out.push_back(utf8(item));
    return out;
}

// The value under the key, or nullptr when the key is missing or null.
inline const Json *find(const Json &object, const std::string &key)
{
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return nullptr;
    return &*it;
}

inline bool isInteger(const Json &value)
{
    return value.is_number_integer() &&
           !(value.is_number_unsigned() &&
             value.get<std::uint64_t>() > std::uint64_t(std::numeric_limits<qint64>::max()));
}

inline qint64 integerValue(const Json &value, const std::string &key)
{
    if (!isInteger(value))
        fail(key, "an integer");
    return value.get<qint64>();
}

inline int intValue(const Json &value, const std::string &key)
{
    const qint64 v = integerValue(value, key);
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
        fail(key, "an integer in range");
    return int(v);
}

inline QString textValue(const Json &value, const std::string &key)
{
    if (!value.is_string())
        fail(key, "a text");
    return qtext(value.get<std::string>());
}

inline bool boolValue(const Json &value, const std::string &key)
{
    if (!value.is_boolean())
        fail(key, "a boolean");
    return value.get<bool>();
}

inline QStringList textListValue(const Json &value, const std::string &key)
{
    if (!value.is_array())
        fail(key, "a list of texts");
    QStringList out;
    for (const Json &item : value) {
        if (!item.is_string())
            fail(key, "a list of texts");
        out.append(qtext(item.get<std::string>()));
    }
    return out;
}

inline const Json &required(const Json &object, const std::string &key)
{
    const auto it = object.find(key);
    if (it == object.end())
        fail(key, "a value");
    return *it;
}

inline QString requiredText(const Json &object, const std::string &key)
{
    return textValue(required(object, key), key);
}
inline bool requiredBool(const Json &object, const std::string &key)
{
    return boolValue(required(object, key), key);
}
inline qint64 requiredInteger(const Json &object, const std::string &key)
{
    return integerValue(required(object, key), key);
}

inline std::optional<QString> optionalText(const Json &object, const std::string &key)
{
    const Json *value = find(object, key);
    if (!value)
        return std::nullopt;
    return textValue(*value, key);
}

inline void requireObject(const Json &value, const std::string &key)
{
    if (!value.is_object())
        fail(key, "an object");
}

// Milliseconds since the epoch; the range a date-time can hold.
inline qint64 epochMillis(const QDateTime &time)
{
    return time.toMSecsSinceEpoch();
}
inline QDateTime fromEpochMillis(qint64 millis, const std::string &key)
{
    constexpr qint64 limit = 8'640'000'000'000'000;
    if (millis < -limit || millis > limit)
        fail(key, "a time within range");
    return QDateTime::fromMSecsSinceEpoch(millis).toLocalTime();
}

} // namespace JsonText
