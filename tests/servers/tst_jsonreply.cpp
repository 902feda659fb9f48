// The JSON of a list page as the reads parse it, against what the client's
// own decoding (and Navidrome's reading of any content type) gives for the
// same answer.

#include "jsonsources.h"
#include "servers/httpclient.h"
#include "testenvironment.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

#include <array>
#include <span>
#include <vector>

using namespace Qt::StringLiterals;

// The data table carries this enum as a column, so it goes through Qt's meta-type system. The
// macro specialises a template and has to stand at global scope, outside the namespace below.
Q_DECLARE_METATYPE(JsonReply::Reading)

namespace {

// Turns a value into one line of text, so two decoders can be compared with a plain string
// comparison and a mismatch prints readably. It recurses only into an array's first element and an
// object's key k: [{"k":"x"},2] becomes "array of 2, first object, k string x". Differences
// anywhere else in a body do not show, so new test bodies should put what matters in those places.
QString describe(const JsonView &value)
{
    switch (value.type()) {
    case JsonView::Type::missing:
        return u"missing"_s;
    case JsonView::Type::null:
        return u"null"_s;
    case JsonView::Type::boolean:
        return value.toBool() ? u"true"_s : u"false"_s;
    case JsonView::Type::number:
        // Seventeen significant digits are enough to tell any two doubles apart, so a rounding
        // difference between the decoders shows up in the text.
        return u"number "_s + QString::number(value.toDouble(), 'g', 17);
    case JsonView::Type::string:
        return u"string "_s + value.toString();
    case JsonView::Type::array:
        return u"array of "_s + QString::number(value.size()) + u", first "_s +
               describe(value.first());
    case JsonView::Type::object:
        return u"object, k "_s + describe(value.value("k"_L1));
    }
    return QString();
}

// Makes a failure comparable like a value: an HttpError becomes "failed: " and its message. The
// reply has to be built inside the callable, since an error thrown before the call would miss the
// try block. Other exceptions pass through.
template <typename Read> QString outcome(Read &&read)
{
    try {
        return read();
    } catch (const HttpError &e) {
        return u"failed: "_s + e.message().value_or(QString());
    }
}

// What the reads got before the page parser: the client decoded the answer,
// and Navidrome read a body of another content type as JSON all the same.
QString decodedToday(const HttpResponse &answer, JsonReply::Reading reading)
{
    // Decoding writes into the response it is given, so it works on a copy and the caller's answer
    // stays as it was.
    HttpResponse decoded = answer;
    decoded.request.responseType = HttpResponseType::json;
    decodeResponseData(decoded, true);
    // Under anyContentType a decoded QJsonValue is still taken as it is; only other results fall
    // through to the raw body. For {"k":1} sent as text/plain, asDecoded stops here with a string,
    // while anyContentType goes on and finds the object.
    if (reading == JsonReply::Reading::asDecoded ||
        decoded.data.metaType() == QMetaType::fromType<QJsonValue>())
        return describe(JsonView(decoded.json()));
    const QJsonDocument document = QJsonDocument::fromJson(answer.body);
    // A body that does not parse raises no error on this path: "not json" as plain text ends up as
    // "missing", and so does a blank body of a JSON type, which asDecoded describes as "null".
    if (document.isNull())
        return describe(JsonView());
    return describe(document.isArray() ? JsonView(document.array()) : JsonView(document.object()));
}

} // namespace

// QtTest runs each private slot as a test of its own; a slot ending in _data fills the table for
// the slot of the same name, which then runs once per row.
class TestJsonReply : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void readsAsTheClientDecoded_data()
    {
        QTest::addColumn<QString>("contentType");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<JsonReply::Reading>("reading");
        // Empty where only the agreement with the old reading is checked.
        QTest::addColumn<QString>("expected");
        const QString json = u"application/json; charset=utf-8"_s;
        const QString text = u"text/plain"_s;
        // Adds each body twice, once per reading, with a suffix that keeps the row names distinct.
        // The two expected texts differ only where the content type or an empty body decides the
        // result.
        const auto add = [](const char *name, const QString &type, const QByteArray &body,
                            const QString &asDecoded, const QString &anyType) {
            QTest::addRow("%s", name) << type << body << JsonReply::Reading::asDecoded << asDecoded;
            QTest::addRow("%s, any type", name)
                << type << body << JsonReply::Reading::anyContentType << anyType;
        };
        add("object", json, R"({"k":1})", u"object, k number 1"_s, u"object, k number 1"_s);
        add("list", json, R"([{"k":"x"},2])", u"array of 2, first object, k string x"_s,
            u"array of 2, first object, k string x"_s);
        add("bare text", json, R"( "text" )", u"string text"_s, u"string text"_s);
        add("bare number", json, "42", u"number 42"_s, u"number 42"_s);
        add("bare literal", json, "true", u"true"_s, u"true"_s);
        add("blank", json, "  \n", u"null"_s, u"missing"_s);
        // The expected text stops after the colon because the parser's own wording follows it; the
        // test compares it as a prefix.
        add("broken", json, R"({"k":)", u"failed: The answer is not valid JSON: "_s,
            u"failed: The answer is not valid JSON: "_s);
        add("trailing text", json, R"({"k":1} x)", QString(), QString());
        add("object as plain text", text, R"({"k":1})", u"string {\"k\":1}"_s,
            u"object, k number 1"_s);
        add("text as plain text", text, "not json", u"string not json"_s, u"missing"_s);
        add("nothing as plain text", text, "", u"string "_s, u"missing"_s);
        add("a +json type", u"application/vnd.api+json"_s, R"({"k":null})", u"object, k null"_s,
            u"object, k null"_s);
        add("a number past 64 bits", json, R"({"k":123456789012345678901234567890})",
            u"object, k number 1.2345678901234568e+29"_s,
            u"object, k number 1.2345678901234568e+29"_s);
        // This is 2^64 - 1, which does not fit a signed 64-bit integer. As a double it rounds up
        // to 2^64, printed as 1.8446744073709552e+19.
        add("the largest 64-bit number", json, R"({"k":18446744073709551615})",
            u"object, k number 1.8446744073709552e+19"_s,
            u"object, k number 1.8446744073709552e+19"_s);
        add("a key twice", json, R"({"k":1,"k":2})", QString(), QString());
        // The byte 0xFF occurs nowhere in valid UTF-8. What becomes of it is left open; both
        // readers only have to treat it alike.
        add("bytes that are not UTF-8", json, "{\"k\":\"a\xff\"}", QString(), QString());
        add("a byte order mark", json, "\xEF\xBB\xBF{\"k\":1}", QString(), QString());
        add("escapes", json, "{\"k\":\"\\u00e9\\ud83c\\udfb5\\n\"}", u"object, k string é🎵\n"_s,
            u"object, k string é🎵\n"_s);
        // Qt's JSON parser gives up past 1024 levels, so 1100 brackets are over its limit.
        add("nested deeper than the parsers go", json,
            QByteArray(1100, '[') + QByteArray(1100, ']'), QString(), QString());
    }
    void readsAsTheClientDecoded()
    {
        QFETCH(QString, contentType);
        QFETCH(QByteArray, body);
        QFETCH(JsonReply::Reading, reading);
        QFETCH(QString, expected);
        const HttpResponse answer = jsonAnswer(body, contentType);
        const QString read = outcome([&] { return describe(JsonReply(answer, reading).root()); });
        // Both readers get the same answer, and failures count as results too, so they have to
        // agree on when to fail and with what message.
        QCOMPARE(read, outcome([&] { return decodedToday(answer, reading); }));
        // Agreement alone would also hold if both readers were wrong in the same way, so rows with
        // a known result are checked against it as well.
        if (!expected.isEmpty())
            QVERIFY2(read.startsWith(expected), qPrintable(read));
    }

    void aDecodedAnswerIsReadAsDecoded()
    {
        // The body is empty and the data already holds a decoded value, so k can only come from
        // that value; parsing the body would not find it.
        HttpResponse answer = jsonAnswer(QByteArray());
        answer.data = QVariant::fromValue(QJsonValue(QJsonObject{{u"k"_s, u"decoded"_s}}));
        QCOMPARE(describe(JsonReply(answer).root()), u"object, k string decoded"_s);
    }

    // One parser serves a thread's pages one after another; a page read while
    // another is still held must leave that one intact.
    void pagesReadAtOnceOnOneThreadStayApart()
    {
        // Replies are held by pointer so the test can destroy them in an order of its own
        // choosing, not in reverse order of creation.
        auto reply = [](const char *k) {
            return std::make_unique<JsonReply>(
                jsonAnswer(QByteArray(R"({"k":")") + k + QByteArray(R"("})")));
        };
        auto first = reply("first");
        auto second = reply("second");
        auto third = reply("third");
        QCOMPARE(describe(first->root()), u"object, k string first"_s);
        QCOMPARE(describe(second->root()), u"object, k string second"_s);
        // Dropping a reply from the middle and then making another lets storage be taken up again
        // while older pages are still held. The checks at the end show that third, which lived
        // through both rounds, kept its own text.
        second.reset();
        auto fourth = reply("fourth");
        first.reset();
        auto fifth = reply("fifth");
        QCOMPARE(describe(third->root()), u"object, k string third"_s);
        QCOMPARE(describe(fourth->root()), u"object, k string fourth"_s);
        QCOMPARE(describe(fifth->root()), u"object, k string fifth"_s);
    }

    // A mapper's keys found in one walk over an object: keys alike in length
    // and first and last letters, a key the object gives twice (its last
    // value), one it lacks, the empty key, and lists of keys changing between
    // objects, all as the client's own decoding finds them.
    void wantedKeysAreFoundAsTheClientFindsThem()
    {
        const QByteArray body =
            R"({"title":"t","tible":"b","ttttle":"x","":"empty","id":"first","album":"a",)"
            R"("id":"second","year":1999,"extra":true,"tittle":null})";
        const QJsonObject decoded = QJsonDocument::fromJson(body).object();
        const std::array<QLatin1StringView, 8> songKeys{"title"_L1,  "tible"_L1, "id"_L1,
                                                        ""_L1,       "year"_L1,  "missing"_L1,
                                                        "tittle"_L1, "album"_L1};
        const std::array<QLatin1StringView, 6> otherKeys{"extra"_L1, "title"_L1, "ttttle"_L1,
                                                         "id"_L1,    "nope"_L1,  "year"_L1};
        const std::array<QLatin1StringView, 2> fewKeys{"album"_L1, "id"_L1};
        // The output has one slot per wanted key, in the order of the keys, and is sized before
        // the call. A key the object lacks still fills its place in the list, so positions can be
        // compared.
        auto read = [](const JsonView &object, std::span<const QLatin1StringView> keys, bool walk) {
            std::vector<JsonView> out(keys.size());
            object.values(keys, out, walk);
            QStringList seen;
            for (const JsonView &value : out)
                seen << describe(value);
            return seen;
        };
        const JsonReply reply(jsonAnswer(body));
        // The lists alternate and the whole sequence runs twice, so each list is met again after
        // others were used. Anything remembered for one list and wrongly applied to another would
        // show here.
        for (int round = 0; round < 2; ++round) {
            for (const auto &keys : {std::span<const QLatin1StringView>(songKeys),
                                     std::span<const QLatin1StringView>(otherKeys),
                                     std::span<const QLatin1StringView>(fewKeys)}) {
                // The Qt object read without the walk is the yardstick; the walk is then held to
                // it over both the parsed page and the Qt object.
                const QStringList expected = read(JsonView(decoded), keys, false);
                QCOMPARE(read(reply.root(), keys, true), expected);
                QCOMPARE(read(JsonView(decoded), keys, true), expected);
            }
        }
        // Index 2 of songKeys is id, which the body gives as "first" and then "second". This pins
        // the last value itself, not just agreement.
        QCOMPARE(read(reply.root(), songKeys, true).at(2), u"string second"_s);
        // The same keys in another list, made anew for each read.
        for (const char *wanted : {"album", "year"}) {
            // This array may take the same stack address in both rounds while holding another key.
            // A result remembered by address alone would return the album for year.
            const std::array<QLatin1StringView, 1> keys{QLatin1StringView(wanted)};
            QCOMPARE(read(reply.root(), keys, true), read(JsonView(decoded), keys, false));
        }
    }

    // A body with no room past its end is read from a copy, one with room in place.
    void bodiesWithAndWithoutRoomReadAlike()
    {
        static const char text[] = R"({"k":[1,2,3]})";
        // fromRawData wraps the characters without copying, so the array ends exactly where the 13
        // characters of JSON do; the subtraction leaves out the terminating zero.
        const QByteArray exact = QByteArray::fromRawData(text, qsizetype(sizeof text - 1));
        QByteArray roomy;
        // Reserving first leaves about a thousand unused bytes behind the same 13 characters.
        roomy.reserve(1024);
        roomy.append(text);
        QCOMPARE(describe(JsonReply(jsonAnswer(exact)).root()),
                 u"object, k array of 3, first number 1"_s);
        QCOMPARE(describe(JsonReply(jsonAnswer(roomy)).root()),
                 u"object, k array of 3, first number 1"_s);
    }
};

VELLORIA_TEST_MAIN(TestJsonReply)
#include "tst_jsonreply.moc"
