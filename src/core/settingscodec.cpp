/*
 * Converts settings groups to and from JSON by walking the properties of their meta-object, with
 * the property name as the key. write() takes each value through isEnum or the tryWrite chain
 * until one kind matches; read() looks each key up and goes through the mirrored tryRead chain.
 * The SettingsRules of the group, handed down to the helpers, change which forms are accepted and
 * how times are written. A bad text ends in Error, while a field kind the chains do not know ends
 * in std::logic_error.
 */
#include "settingscodec.h"

#include "clock.h"
#include "jsontext.h"
#include "settingsgroups.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaEnum>
#include <QMetaProperty>

#include <cmath>

using namespace Qt::StringLiterals;
using JsonText::Json;

// Lets these fields come as a number or as text, so 20, 20.0 and "20" all read as a
// desktopLyricOffset of 20. The names must match the property names, since they are compared with
// the JSON keys.
const SettingsRules &PlayerSettings::codecRules()
{
    static const SettingsRules rules = [] {
        SettingsRules r;
        r.realsFromText = {"desktopLyricOffset", "desktopLyricTextSize", "desktopLyricOpacity",
                           "volume"};
        r.integersFromText = {"desktopLyricDisplayType"};
        return r;
    }();
    return rules;
}

// apiType must be present and not null; the two times must be present but may be null, as their
// type is optional. The read-only keys are still read, yet write() leaves them out unless told
// otherwise.
const SettingsRules &LibrarySettings::codecRules()
{
    static const SettingsRules rules = [] {
        SettingsRules r;
        r.requiredKeys = {"apiType", "lastScanTime", "lastFetchedTime"};
        r.readOnlyKeys = {"password", "loginInfo"};
        r.timeForm = SettingsRules::TimeForm::localText;
        return r;
    }();
    return rules;
}

const SettingsRules &CustomApiSettings::codecRules()
{
    static const SettingsRules rules = [] {
        SettingsRules r;
        r.readOnlyKeys = {"authentication", "translationAppKey"};
        return r;
    }();
    return rules;
}

// Lets a whole number such as 1000 read as a width; without the flag a real needs a fraction part.
const SettingsRules &WindowFrameSettings::codecRules()
{
    static const SettingsRules rules = [] {
        SettingsRules r;
        r.anyNumberIsReal = true;
        return r;
    }();
    return rules;
}

namespace SettingsCodec {

namespace {

// Used for writing alone; it drops milliseconds and carries no time zone.
constexpr auto localTimeFormat = "yyyy-MM-dd HH:mm:ss";

[[noreturn]] void fail(const std::string &key, const char *expected)
{
    throw Error("\"" + key + "\": expected " + expected);
}

// The value written as text: a JSON text as its content, anything else as JSON.
QString valueAsText(const Json &value)
{
    if (value.is_string())
        return JsonText::qtext(value.get<std::string>());
    // A number 20 becomes "20", and true becomes "true", which the numeric conversions then
    // refuse.
    return JsonText::qtext(value.dump());
}

// ---- writing

Json toJsonValue(bool v, const SettingsRules &)
{
    return v;
}
Json toJsonValue(int v, const SettingsRules &)
{
    return v;
}
Json toJsonValue(qint64 v, const SettingsRules &)
{
    return v;
}
// Stays a real in the JSON even for a whole value, which the reader needs: it refuses 14 for a
// real where it takes 14.0, unless a rule allows it.
Json toJsonValue(double v, const SettingsRules &)
{
    return v;
}
Json toJsonValue(const QString &v, const SettingsRules &)
{
    return JsonText::utf8(v);
}
Json toJsonValue(const QStringList &v, const SettingsRules &)
{
    return JsonText::textList(v);
}
Json toJsonValue(const QVariantMap &v, const SettingsRules &)
{
    return JsonText::parse(
        QJsonDocument(QJsonObject::fromVariantMap(v)).toJson(QJsonDocument::Compact));
}
Json toJsonValue(const QDateTime &v, const SettingsRules &rules)
{
    if (rules.timeForm == SettingsRules::TimeForm::localText)
        return JsonText::utf8(v.toLocalTime().toString(QString::fromLatin1(localTimeFormat)));
    return JsonText::epochMillis(v);
}

Json unsetValue(QMetaType type, const SettingsRules &rules)
{
    // In a local-text group an unset time is written as the current time, so it reads back as that
    // time and not as none.
    if (type == QMetaType::fromType<std::optional<QDateTime>>() &&
        rules.timeForm == SettingsRules::TimeForm::localText)
        return toJsonValue(appClock().now(), rules);
    return nullptr;
}

// Returns false when the property is neither T nor an optional T, so that the caller can try the
// next kind.
template <typename T>
bool tryWrite(QMetaType type, const QVariant &v, const SettingsRules &rules, Json &out)
{
    if (type == QMetaType::fromType<T>()) {
        out = toJsonValue(v.value<T>(), rules);
        return true;
    }
    if (type == QMetaType::fromType<std::optional<T>>()) {
        const auto value = v.value<std::optional<T>>();
        out = value ? toJsonValue(*value, rules) : unsetValue(type, rules);
        return true;
    }
    return false;
}

// ---- reading

struct Field {
    std::string key;
    // A reference: a Field lives for one turn of the loop in read() and must not outlast the
    // rules.
    const SettingsRules &rules;
};

// The unnamed pointer only names the kind for tryRead, which passes null, so no overload may use
// it.
bool readValue(bool *, const Json &value, const Field &f, bool &out)
{
    if (!value.is_boolean())
        fail(f.key, "a boolean");
    out = value.get<bool>();
    return true;
}

qint64 readInteger(const Json &value, const Field &f)
{
    if (f.rules.integersFromText.contains(QByteArrayView(f.key))) {
        bool ok = false;
        // Base 10 only, so "1" and 1 both give 1 while "0x1" fails.
        const qint64 v = valueAsText(value).toLongLong(&ok, 10);
        if (!ok)
            fail(f.key, "a decimal integer");
        return v;
    }
    if (!JsonText::isInteger(value))
        fail(f.key, "an integer");
    return value.get<qint64>();
}

bool readValue(int *, const Json &value, const Field &f, int &out)
{
    const qint64 v = readInteger(value, f);
    // Checked before narrowing: 2147483648 would otherwise wrap to a negative int.
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
        fail(f.key, "an integer in range");
    out = int(v);
    return true;
}

bool readValue(qint64 *, const Json &value, const Field &f, qint64 &out)
{
    out = readInteger(value, f);
    return true;
}

bool readValue(double *, const Json &value, const Field &f, double &out)
{
    if (f.rules.realsFromText.contains(QByteArrayView(f.key))) {
        bool ok = false;
        out = valueAsText(value).toDouble(&ok);
        if (!ok || !std::isfinite(out))
            fail(f.key, "a number");
        return true;
    }
    if (!(value.is_number_float() || (f.rules.anyNumberIsReal && value.is_number())))
        fail(f.key, "a real number");
    out = value.get<double>();
    return true;
}

bool readValue(QString *, const Json &value, const Field &f, QString &out)
{
    out = JsonText::textValue(value, f.key);
    return true;
}

bool readValue(QStringList *, const Json &value, const Field &f, QStringList &out)
{
    out = JsonText::textListValue(value, f.key);
    return true;
}

bool readValue(QVariantMap *, const Json &value, const Field &f, QVariantMap &out)
{
    if (!value.is_object())
        fail(f.key, "an object");
    out = QJsonDocument::fromJson(JsonText::dump(value)).object().toVariantMap();
    return true;
}

// False: a time that does not parse, which reads as none.
bool readValue(QDateTime *, const Json &value, const Field &f, QDateTime &out)
{
    if (f.rules.timeForm == SettingsRules::TimeForm::localText) {
        QString text = JsonText::textValue(value, f.key);
        // Turns "2024-01-02 03:04:05" into the ISO form with a T; the size test keeps at(10) in
        // range for a bare date of 10 characters.
        if (text.size() > 10 && text.at(10) == u' ')
            text[10] = u'T';
        out = QDateTime::fromString(text, Qt::ISODateWithMs);
        if (!out.isValid())
            return false;
        // A text with an offset or a Z is moved to local time here.
        out = out.toLocalTime();
        return true;
    }
    out = JsonText::fromEpochMillis(readInteger(value, f), f.key);
    return true;
}

template <typename T> bool tryRead(QMetaType type, const Json &value, const Field &f, QVariant &out)
{
    if (type == QMetaType::fromType<T>()) {
        T v{};
        // A plain field cannot hold none, so a time that does not parse is an error here.
        if (!readValue(static_cast<T *>(nullptr), value, f, v))
            fail(f.key, "a readable value");
        out = QVariant::fromValue(v);
        return true;
    }
    if (type == QMetaType::fromType<std::optional<T>>()) {
        T v{};
        std::optional<T> result;
        // Here the same failure leaves result empty, and that none replaces the group's default.
        if (readValue(static_cast<T *>(nullptr), value, f, v))
            result = v;
        out = QVariant::fromValue(result);
        return true;
    }
    return false;
}

// Decides whether a required key may be null. It lists the same kinds as the tryRead chain, so a
// kind added there belongs here too.
bool isNullable(QMetaType type)
{
    return type == QMetaType::fromType<std::optional<bool>>() ||
           type == QMetaType::fromType<std::optional<int>>() ||
           type == QMetaType::fromType<std::optional<qint64>>() ||
           type == QMetaType::fromType<std::optional<double>>() ||
           type == QMetaType::fromType<std::optional<QString>>() ||
           type == QMetaType::fromType<std::optional<QStringList>>() ||
           type == QMetaType::fromType<std::optional<QVariantMap>>() ||
           type == QMetaType::fromType<std::optional<QDateTime>>();
}

bool isEnum(const QMetaProperty &p)
{
    return p.metaType().flags().testFlag(QMetaType::IsEnumeration);
}

int enumKeyCount(const QMetaProperty &p)
{
    QMetaEnum meta = p.enumerator();
    if (!meta.isValid()) {
        const QMetaObject *owner = p.metaType().metaObject();
        QByteArray name = p.metaType().name();
        // Cuts "Enums::PlayMode" down to "PlayMode", the form the lookup takes; with no colon
        // lastIndexOf gives -1 and the whole name stays.
        name = name.mid(name.lastIndexOf(':') + 1);
        if (owner)
            meta = owner->enumerator(owner->indexOfEnumerator(name.constData()));
    }
    if (!meta.isValid())
        throw std::logic_error("settings enumeration without meta data");
    return meta.keyCount();
}

// Enumerations are plain int-sized enum classes whose value is their index.
int enumIndexOf(const QVariant &v)
{
    Q_ASSERT(v.metaType().sizeOf() == sizeof(int));
    return *static_cast<const int *>(v.constData());
}

QVariant enumFromIndex(const QMetaProperty &p, qint64 index, const std::string &key)
{
    // The key count serves as the bound, so an enumeration must run from 0 without gaps: with 3
    // keys, 0 to 2 pass. The test also makes the cast to int below lossless.
    if (index < 0 || index >= enumKeyCount(p))
        fail(key, "an index of the enumeration");
    const int value = int(index);
    return QVariant(p.metaType(), &value);
}

} // namespace

QByteArray write(const QMetaObject &meta, const void *group, const SettingsRules &rules,
                 WriteOptions options)
{
    Json out = Json::object();
    for (int i = meta.propertyOffset(); i < meta.propertyCount(); ++i) {
        const QMetaProperty p = meta.property(i);
        if (!options.includeReadOnlyKeys && rules.readOnlyKeys.contains(p.name()))
            continue;
        const QVariant v = p.readOnGadget(group);
        const QMetaType type = p.metaType();
        Json value;
        // Enumerations go first, since none of the kinds in the chain matches an enum type.
        if (isEnum(p)) {
            value = enumIndexOf(v);
        } else if (!(tryWrite<bool>(type, v, rules, value) ||
                     tryWrite<int>(type, v, rules, value) ||
                     tryWrite<qint64>(type, v, rules, value) ||
                     tryWrite<double>(type, v, rules, value) ||
                     tryWrite<QString>(type, v, rules, value) ||
                     tryWrite<QStringList>(type, v, rules, value) ||
                     tryWrite<QVariantMap>(type, v, rules, value) ||
                     tryWrite<QDateTime>(type, v, rules, value))) {
            throw std::logic_error(std::string("settings field of an unknown kind: ") + p.name());
        }
        // The property name is the stored key, so renaming a property orphans the values saved
        // under the old name.
        out[p.name()] = std::move(value);
    }
    return JsonText::dump(out);
}

// Keys without a property are ignored. When a value is refused, the properties before it are
// already in the group; settingsFromJson reads into a local group, so its caller gets a whole
// group or the exception.
void read(const QMetaObject &meta, void *group, QByteArrayView text, const SettingsRules &rules)
{
    Json object;
    try {
        object = JsonText::parse(text);
    } catch (const JsonText::ReadError &e) {
        throw Error(e.what());
    }
    if (!object.is_object())
        throw Error("not a JSON object");
    for (int i = meta.propertyOffset(); i < meta.propertyCount(); ++i) {
        const QMetaProperty p = meta.property(i);
        const Field f{p.name(), rules};
        const QMetaType type = p.metaType();
        const auto it = object.find(f.key);
        const bool required = rules.requiredKeys.contains(p.name());
        if (it == object.end()) {
            if (required)
                fail(f.key, "a value (the key is required)");
            continue;
        }
        // Null reads as a missing key does, except that a required field whose
        // kind allows none is present with none.
        if (it->is_null()) {
            if (required && !isNullable(type))
                fail(f.key, "a value (the key is required)");
            continue;
        }
        QVariant value;
        try {
            if (isEnum(p)) {
                value = enumFromIndex(p, readInteger(*it, f), f.key);
            } else if (!(tryRead<bool>(type, *it, f, value) || tryRead<int>(type, *it, f, value) ||
                         tryRead<qint64>(type, *it, f, value) ||
                         tryRead<double>(type, *it, f, value) ||
                         tryRead<QString>(type, *it, f, value) ||
                         tryRead<QStringList>(type, *it, f, value) ||
                         tryRead<QVariantMap>(type, *it, f, value) ||
                         tryRead<QDateTime>(type, *it, f, value))) {
                throw std::logic_error(std::string("settings field of an unknown kind: ") +
                                       p.name());
            }
        } catch (const JsonText::ReadError &e) {
            throw Error(e.what());
        }
        if (!p.writeOnGadget(group, value))
            throw std::logic_error(std::string("settings field not writable: ") + p.name());
    }
}

} // namespace SettingsCodec
