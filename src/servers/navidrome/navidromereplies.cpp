/*
 * Checks the shape of server answers and hands back the part a caller needs. Most functions take
 * the response along with its JSON, so that a failure can be thrown as an HttpError that still
 * holds the answer. Subsonic answers get a further step: their envelope is unwrapped, and a status
 * of "failed" inside it is raised as an error.
 */
#include "navidromereplies.h"

#include "servers/musicserversettings.h"
#include "servers/subsonic/subsonicinterceptor.h"

#include <QJsonDocument>

#include <cmath>

using namespace Qt::StringLiterals;

namespace NavidromeReplies {

namespace {

// Declared noreturn, so the checks that call it can go on to return the value they tested.
[[noreturn]] void failParse(const HttpResponse &response, const QString &detail)
{
    throw HttpError(HttpErrorKind::badResponse, response.request, response,
                    MSErrorInfo(MSExceptionType::responseParseError, std::nullopt, detail),
                    msExceptionText(MSExceptionType::responseParseError) + u": "_s + detail);
}

QString codeText(const JsonView &code)
{
    if (code.isNumber()) {
        // A code that is no whole number reads as 0, as QJsonValue::toInteger has it.
        const double number = code.toDouble();
        // The bounds lie inside the range of qint64 (about 9.22e18), which keeps the cast defined.
        // 40 gives "40"; 40.5 and 1e19 give "0".
        const bool whole = number == std::trunc(number) && number >= -9.2e18 && number <= 9.2e18;
        return QString::number(whole ? qint64(number) : 0);
    }
    return code.toString();
}

} // namespace

QJsonValue replyJson(const HttpResponse &response)
{
    // An answer that was already decoded is returned as it is, without parsing the body again.
    if (response.data.metaType() == QMetaType::fromType<QJsonValue>())
        return response.data.value<QJsonValue>();
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(response.body, &error);
    if (error.error != QJsonParseError::NoError)
        return QJsonValue(QJsonValue::Undefined);
    // Arrays need their own branch, because object() on an array document yields an empty object
    // and the rows would be lost.
    if (document.isArray())
        return document.array();
    return document.object();
}

JsonView objectOf(const HttpResponse &response, const JsonView &value)
{
    if (!value.isObject())
        failParse(response, u"the reply holds no object"_s);
    return value;
}

JsonReply listReply(const HttpResponse &response)
{
    return JsonReply(response, JsonReply::Reading::anyContentType);
}

JsonView listOrEmpty(const HttpResponse &response, const JsonView &reply)
{
    // Looks at the raw body, not at `reply`, to tell "nothing sent" from "something unreadable".
    // Blank bytes give an empty view; broken JSON goes on to requiredList and throws.
    if (QByteArrayView(response.body).trimmed().isEmpty())
        return JsonView();
    return requiredList(response, reply);
}

JsonView requiredList(const HttpResponse &response, const JsonView &reply)
{
    if (!reply.isArray())
        failParse(response, u"the reply is not a list"_s);
    return reply;
}

JsonView subsonicEnvelope(const HttpResponse &response, const JsonView &reply)
{
    const JsonView envelope = reply.value("subsonic-response"_L1);
    if (!envelope.isObject())
        failParse(response, u"no \"subsonic-response\" in the reply"_s);
    // Only "failed" raises an error; an envelope with another status, or with none, is returned to
    // the caller.
    if (envelope.value("status"_L1).equals("failed"_L1)) {
        const JsonView error = envelope.value("error"_L1);
        const MSErrorInfo info = subsonicErrorInfo(codeText(error.value("code"_L1)));
        const QString message = error.value("message"_L1).toString();
        // The server's own message is preferred, and the general text for the error type fills in
        // when it is empty. Code 40, for instance, is looked up as "40".
        throw HttpError(HttpErrorKind::badResponse, response.request, response, info,
                        message.isEmpty() ? msExceptionText(info.type) : message);
    }
    return envelope;
}

QJsonObject subsonicEnvelope(const HttpResponse &response)
{
    const QJsonValue reply = replyJson(response);
    // Called for its checks alone, which throw on a bad or failed envelope. After it, the lookup
    // below is known to find an object.
    subsonicEnvelope(response, JsonView(reply));
    return reply.toObject().value(u"subsonic-response"_s).toObject();
}

NavidromeToken loginAnswer(const HttpResponse &response)
{
    // Turns whatever standard exception the token parser throws into an HttpError that carries the
    // login response.
    try {
        return navidromeTokenFromJson(response.body);
    } catch (const std::exception &e) {
        failParse(response, u"login answer: "_s + QString::fromUtf8(e.what()));
    }
}

// Throws MSError rather than HttpError, as it is given only the envelope and has no response to
// attach.
MusicServerInfo serverInfoFromEnvelope(const QJsonObject &envelope)
{
    if (!envelope.value(u"scanStatus"_s).isObject())
        throw MSError(MSErrorInfo(MSExceptionType::responseParseError),
                      u"Response parse error: no scanStatus"_s);
    try {
        // The parser reads JSON text, so the envelope is written out again for it.
        return musicServerInfoFromJson(QJsonDocument(envelope).toJson(QJsonDocument::Compact));
    } catch (const std::exception &e) {
        throw MSError(MSErrorInfo(MSExceptionType::responseParseError),
                      u"Response parse error: scanStatus: "_s + QString::fromUtf8(e.what()));
    }
}

} // namespace NavidromeReplies
