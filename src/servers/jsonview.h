#pragma once

#include <QJsonValue>
#include <QLatin1StringView>
#include <QString>

#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <type_traits>

class QJsonArray;
class QJsonObject;
struct HttpResponse;

// One value of a JSON reply, wherever it was parsed: an element of a page
// that JsonReply read on its worker, or a QJsonValue (a single item read on
// the loop). The mappers read through it, so that each record kind has one
// mapper for both. A view of a JsonReply is valid as long as the reply.
class JsonView {
public:
    enum class Type : unsigned char { missing, null, boolean, number, string, array, object };

    // A value that is not there: a key absent from its object.
    JsonView() = default;
    JsonView(const QJsonValue &value);
    JsonView(const QJsonObject &object);
    JsonView(const QJsonArray &array);

    Type type() const { return m_type; }
    bool isMissing() const { return m_type == Type::missing; }
    bool isNull() const { return m_type == Type::null; }
    // Servers leave keys out or send null for "no value"; both read as absent.
    bool isAbsent() const { return m_type == Type::missing || m_type == Type::null; }
    bool isBool() const { return m_type == Type::boolean; }
    bool isNumber() const { return m_type == Type::number; }
    bool isString() const { return m_type == Type::string; }
    bool isArray() const { return m_type == Type::array; }
    bool isObject() const { return m_type == Type::object; }

    // The text of a string; empty for any other value.
    QString toString() const;
    // A string's UTF-8 as it stands in a page parsed here; none for other values.
    std::optional<std::string_view> parsedUtf8() const;
    // True for a string that reads exactly `text` (made of ASCII).
    bool equals(QLatin1StringView text) const;
    // A number's value, as a double however it was written; `fallback` for any other value.
    double toDouble(double fallback = 0) const;
    bool toBool(bool fallback = false) const;

    // The value of `key` in an object; missing when absent or when this is no object.
    JsonView value(QLatin1StringView key) const;
    // The values of `keys` in an object, each looked up once: out[i] for
    // keys[i], missing when absent. A key given twice reads as its last value,
    // as QJsonDocument keeps it. `walk`: a QJsonObject's keys are walked once
    // instead of searched per key (a parsed page is always walked: its keys
    // cost nothing to look at).
    void values(std::span<const QLatin1StringView> keys, std::span<JsonView> out, bool walk) const;

    // The elements of an array in order; none for any other value.
    template <typename Visit> void forEach(Visit &&visit) const
    {
        visitElements(&visit, [](void *context, const JsonView &element) {
            (*static_cast<std::remove_reference_t<Visit> *>(context))(element);
        });
    }
    // The first element of an array; missing when it is empty or no array.
    JsonView first() const;
    // The number of elements of an array; 0 for any other value.
    qsizetype size() const;

private:
    friend class JsonReply;
    friend struct JsonElementAccess;
    void visitElements(void *context, void (*visit)(void *, const JsonView &)) const;

    Type m_type = Type::missing;
    // A parsed page's element, kept by value: a pointer into the page's tape.
    bool m_parsed = false;
    alignas(8) unsigned char m_element[16] = {};
    // Or the QJsonValue looked at; none for a parsed element, so that the
    // views of a page cost nothing to make, copy or drop.
    std::optional<QJsonValue> m_value;
};

// The JSON body of an answer, parsed where it is read (off the loop) by a
// parser kept per thread, whose elements the mappers read in place. A body the
// fast parser refuses is read again by QJsonDocument, so that every body is
// accepted or refused, with the same errors, as a decoded answer would be.
class JsonReply {
public:
    enum class Reading {
        // As an answer of HttpResponseType::json decodes: a body whose content
        // type is not JSON reads as its text, a blank body as null, and one that
        // says JSON and is not fails with the client's decoding HttpError.
        asDecoded,
        // As above when the content type says JSON; otherwise the body is read
        // as JSON all the same, and one that is not reads as missing.
        anyContentType,
    };

    explicit JsonReply(const HttpResponse &response, Reading reading = Reading::asDecoded);
    ~JsonReply();
    JsonReply(const JsonReply &) = delete;
    JsonReply &operator=(const JsonReply &) = delete;

    JsonView root() const { return m_root; }

private:
    struct Parse;
    std::unique_ptr<Parse> m_parse; // set when the fast parser read the body
    JsonView m_root;
};
