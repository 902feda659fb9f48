#include "servers/jsonview.h"

#include "servers/httpclient.h"
#include "servers/httptypes.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <simdjson.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <string_view>

using namespace Qt::StringLiterals;

namespace dom = simdjson::dom;

namespace {

static_assert(sizeof(dom::element) == 16 && alignof(dom::element) <= 8 &&
                  std::is_trivially_copyable_v<dom::element>,
              "JsonView keeps a parsed element by value in 16 bytes");

// The parser of the thread that reads pages: its buffers grow to the largest
// page once and are reused for every page after it.
struct ThreadParser {
    dom::parser parser;
    std::string padded; // a body copied out with the room the parser reads past its end
    bool busy = false;  // a reply of this thread still holds its document
};

ThreadParser &threadParser()
{
    thread_local ThreadParser parser;
    return parser;
}

bool sameKey(std::string_view key, QLatin1StringView wanted)
{
    return key.size() == std::size_t(wanted.size()) &&
           std::memcmp(key.data(), wanted.data(), key.size()) == 0;
}

// The wanted keys by their length and first and last bytes. A song object has
// some thirty fields and its mapper wants about as many keys: comparing each
// field with every key took more of a mapper's time than reading the values.
class KeyTable {
public:
    static constexpr std::size_t kMostKeys = 256;

    // None when there are too many keys to hold.
    static std::optional<KeyTable> of(std::span<const QLatin1StringView> keys)
    {
        if (keys.size() > kMostKeys)
            return std::nullopt;
        std::optional<KeyTable> table(std::in_place);
        table->m_count = keys.size();
        std::copy(keys.begin(), keys.end(), table->m_keys.begin());
        table->m_first.fill(-1);
        // Backwards, so that each chain starts at its lowest index, which wins.
        for (std::size_t i = keys.size(); i-- > 0;) {
            const std::size_t bucket = bucketOf(keys[i].data(), std::size_t(keys[i].size()));
            table->m_next[i] = table->m_first[bucket];
            table->m_first[bucket] = std::int16_t(i);
        }
        return table;
    }

    // Whether the table was made of these very keys (the same texts at the
    // same places, which a mapper's list of keys always is).
    bool holds(std::span<const QLatin1StringView> keys) const
    {
        if (keys.size() != m_count)
            return false;
        for (std::size_t i = 0; i < m_count; ++i)
            if (keys[i].data() != m_keys[i].data() || keys[i].size() != m_keys[i].size())
                return false;
        return true;
    }

    // The index of `key` among the wanted keys; -1 when it is none of them.
    int find(std::string_view key) const
    {
        for (int i = m_first[bucketOf(key.data(), key.size())]; i >= 0; i = m_next[std::size_t(i)])
            if (sameKey(key, m_keys[std::size_t(i)]))
                return i;
        return -1;
    }

private:
    static constexpr std::size_t kBuckets = 128;

    static std::size_t bucketOf(const char *data, std::size_t size)
    {
        if (size == 0)
            return 0;
        const auto byte = [data](std::size_t at) { return std::size_t(uchar(data[at])); };
        return (size * 31 + byte(0) * 7 + byte(size - 1)) % kBuckets;
    }

    std::size_t m_count = 0;
    std::array<QLatin1StringView, kMostKeys> m_keys;
    std::array<std::int16_t, kBuckets> m_first;
    std::array<std::int16_t, kMostKeys> m_next;
};

JsonView::Type typeOf(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Null:
        return JsonView::Type::null;
    case QJsonValue::Bool:
        return JsonView::Type::boolean;
    case QJsonValue::Double:
        return JsonView::Type::number;
    case QJsonValue::String:
        return JsonView::Type::string;
    case QJsonValue::Array:
        return JsonView::Type::array;
    case QJsonValue::Object:
        return JsonView::Type::object;
    case QJsonValue::Undefined:
        break;
    }
    return JsonView::Type::missing;
}

JsonView::Type typeOf(dom::element_type type)
{
    switch (type) {
    case dom::element_type::ARRAY:
        return JsonView::Type::array;
    case dom::element_type::OBJECT:
        return JsonView::Type::object;
    case dom::element_type::INT64:
    case dom::element_type::UINT64:
    case dom::element_type::DOUBLE:
        return JsonView::Type::number;
    case dom::element_type::STRING:
        return JsonView::Type::string;
    case dom::element_type::BOOL:
        return JsonView::Type::boolean;
    case dom::element_type::NULL_VALUE:
        return JsonView::Type::null;
    }
    return JsonView::Type::missing;
}

} // namespace

struct JsonElementAccess {
    static dom::element element(const JsonView &view)
    {
        dom::element out;
        std::memcpy(static_cast<void *>(&out), view.m_element, sizeof out);
        return out;
    }
    static JsonView view(const dom::element &element)
    {
        JsonView out;
        out.m_parsed = true;
        out.m_type = typeOf(element.type());
        std::memcpy(out.m_element, static_cast<const void *>(&element), sizeof element);
        return out;
    }
};

JsonView::JsonView(const QJsonValue &value) : m_type(typeOf(value)), m_value(value)
{
}

JsonView::JsonView(const QJsonObject &object) : m_type(Type::object), m_value(object)
{
}

JsonView::JsonView(const QJsonArray &array) : m_type(Type::array), m_value(array)
{
}

QString JsonView::toString() const
{
    if (m_type != Type::string)
        return QString();
    if (!m_parsed)
        return m_value->toString();
    const std::string_view text = JsonElementAccess::element(*this).get_string().value_unsafe();
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

std::optional<std::string_view> JsonView::parsedUtf8() const
{
    if (m_type != Type::string || !m_parsed)
        return std::nullopt;
    return JsonElementAccess::element(*this).get_string().value_unsafe();
}

bool JsonView::equals(QLatin1StringView text) const
{
    if (m_type != Type::string)
        return false;
    if (!m_parsed)
        return m_value->toString() == text;
    return sameKey(JsonElementAccess::element(*this).get_string().value_unsafe(), text);
}

double JsonView::toDouble(double fallback) const
{
    if (m_type != Type::number)
        return fallback;
    if (!m_parsed)
        return m_value->toDouble(fallback);
    // Integers too: they come back as the nearest double, as QJsonValue gives them.
    return JsonElementAccess::element(*this).get_double().value_unsafe();
}

bool JsonView::toBool(bool fallback) const
{
    if (m_type != Type::boolean)
        return fallback;
    if (!m_parsed)
        return m_value->toBool(fallback);
    return JsonElementAccess::element(*this).get_bool().value_unsafe();
}

JsonView JsonView::value(QLatin1StringView key) const
{
    if (m_type != Type::object)
        return JsonView();
    if (!m_parsed)
        return JsonView(m_value->toObject().value(key));
    JsonView found;
    // Every field: the last of a repeated key is its value.
    for (const dom::key_value_pair field : dom::object(JsonElementAccess::element(*this))) {
        if (sameKey(field.key, key))
            found = JsonElementAccess::view(field.value);
    }
    return found;
}

void JsonView::values(std::span<const QLatin1StringView> keys, std::span<JsonView> out,
                      bool walk) const
{
    for (JsonView &value : out)
        value = JsonView();
    if (m_type != Type::object)
        return;
    if (m_parsed) {
        // A mapper asks with the same few lists of keys for every row of a
        // page (its record's, its nested objects'): the tables of the last
        // lists asked with are kept. A short list is searched as it is.
        thread_local std::array<std::optional<KeyTable>, 4> tables;
        thread_local std::size_t nextTable = 0;
        const KeyTable *table = nullptr;
        if (keys.size() > 4) {
            for (const std::optional<KeyTable> &kept : tables)
                if (kept && kept->holds(keys))
                    table = &*kept;
            if (!table) {
                std::optional<KeyTable> &slot = tables[nextTable];
                nextTable = (nextTable + 1) % tables.size();
                slot = KeyTable::of(keys);
                table = slot ? &*slot : nullptr;
            }
        }
        if (table) {
            for (const dom::key_value_pair field : dom::object(JsonElementAccess::element(*this))) {
                if (const int i = table->find(field.key); i >= 0)
                    out[std::size_t(i)] = JsonElementAccess::view(field.value);
            }
            return;
        }
        for (const dom::key_value_pair field : dom::object(JsonElementAccess::element(*this))) {
            for (std::size_t i = 0; i < keys.size(); ++i) {
                if (sameKey(field.key, keys[i])) {
                    out[i] = JsonElementAccess::view(field.value);
                    break;
                }
            }
        }
        return;
    }
    const QJsonObject object = m_value->toObject();
    if (!walk) {
        for (std::size_t i = 0; i < keys.size(); ++i)
            out[i] = JsonView(object.value(keys[i]));
        return;
    }
    // A QJsonObject holds each key once.
    for (auto it = object.constBegin(), end = object.constEnd(); it != end; ++it) {
        const QString key = it.key();
        for (std::size_t i = 0; i < keys.size(); ++i) {
            if (key == keys[i]) {
                out[i] = JsonView(it.value());
                break;
            }
        }
    }
}

void JsonView::visitElements(void *context, void (*visit)(void *, const JsonView &)) const
{
    if (m_type != Type::array)
        return;
    if (m_parsed) {
        for (const dom::element element : dom::array(JsonElementAccess::element(*this)))
            visit(context, JsonElementAccess::view(element));
        return;
    }
    const QJsonArray array = m_value->toArray();
    for (const QJsonValue &element : array)
        visit(context, JsonView(element));
}

JsonView JsonView::first() const
{
    if (m_type != Type::array)
        return JsonView();
    if (!m_parsed) {
        const QJsonArray array = m_value->toArray();
        return array.isEmpty() ? JsonView() : JsonView(array.first());
    }
    dom::element element;
    if (dom::array(JsonElementAccess::element(*this)).at(0).get(element) != simdjson::SUCCESS)
        return JsonView();
    return JsonElementAccess::view(element);
}

qsizetype JsonView::size() const
{
    if (m_type != Type::array)
        return 0;
    if (!m_parsed)
        return m_value->toArray().size();
    const dom::array array(JsonElementAccess::element(*this));
    // The count a page keeps saturates; past it the elements are counted.
    if (array.size() < 0xFFFFFF)
        return qsizetype(array.size());
    qsizetype count = 0;
    for ([[maybe_unused]] const dom::element element : array)
        ++count;
    return count;
}

struct JsonReply::Parse {
    ThreadParser *shared = nullptr;    // the thread's parser, held while this lives
    std::unique_ptr<dom::parser> own;  // when the thread's parser is held already
    simdjson::padded_string ownPadded; // the body copy that goes with it

    ~Parse()
    {
        if (shared)
            shared->busy = false;
    }
};

JsonReply::JsonReply(const HttpResponse &response, Reading reading)
{
    // An answer the client decoded already is read as it was decoded.
    if (response.data.metaType() == QMetaType::fromType<QJsonValue>()) {
        m_root = JsonView(response.data.value<QJsonValue>());
        return;
    }
    const bool saysJson = isJsonContentType(response.header(u"content-type"_s));
    const QByteArray &body = response.body;
    if (reading == Reading::asDecoded && !saysJson) {
        m_root = JsonView(QJsonValue(QString::fromUtf8(body)));
        return;
    }
    if (QByteArrayView(body).trimmed().isEmpty()) {
        m_root =
            reading == Reading::asDecoded ? JsonView(QJsonValue(QJsonValue::Null)) : JsonView();
        return;
    }

    auto parse = std::make_unique<Parse>();
    dom::parser *parser = nullptr;
    const char *text = body.constData();
    const std::size_t size = std::size_t(body.size());
    ThreadParser &thread = threadParser();
    if (!thread.busy) {
        thread.busy = true;
        parse->shared = &thread;
        parser = &thread.parser;
        // The parser reads up to a padding's length past the end: a body with
        // that room left in its buffer is read in place, any other copied out.
        if (std::size_t(body.capacity() - body.size()) < simdjson::SIMDJSON_PADDING) {
            if (thread.padded.size() < size + simdjson::SIMDJSON_PADDING)
                thread.padded.resize(size + simdjson::SIMDJSON_PADDING);
            std::memcpy(thread.padded.data(), text, size);
            text = thread.padded.data();
        }
    } else {
        parse->own = std::make_unique<dom::parser>();
        parse->ownPadded = simdjson::padded_string(text, size);
        parser = parse->own.get();
        text = parse->ownPadded.data();
    }
    dom::element root;
    if (parser->parse(text, size, false).get(root) == simdjson::SUCCESS) {
        m_parse = std::move(parse);
        m_root = JsonElementAccess::view(root);
        return;
    }
    parse.reset();

    // Refused: numbers past 64 bits, bytes that are not UTF-8 and the like,
    // which QJsonDocument takes or refuses in its own way.
    if (saysJson) {
        HttpResponse decoded = response;
        decoded.request.responseType = HttpResponseType::json;
        decodeResponseData(decoded, true);
        m_root = JsonView(decoded.json());
        return;
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError)
        return;
    m_root = document.isArray() ? JsonView(document.array()) : JsonView(document.object());
}

JsonReply::~JsonReply() = default;
