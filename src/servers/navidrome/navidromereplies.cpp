#include "navidromereplies.h"

#include "servers/musicserversettings.h"
#include "servers/subsonic/subsonicinterceptor.h"

#include <QJsonDocument>

using namespace Qt::StringLiterals;

namespace NavidromeReplies {

namespace {

[[noreturn]] void failParse(const HttpResponse &response, const QString &detail)
{
    throw HttpError(HttpErrorKind::badResponse, response.request, response,
                    MSErrorInfo(MSExceptionType::responseParseError, std::nullopt, detail),
                    msExceptionText(MSExceptionType::responseParseError) + u": "_s + detail);
}

QString codeText(const QJsonValue &code)
{
    if (code.isDouble())
        return QString::number(code.toInteger());
    return code.toString();
}

} // namespace

QJsonValue replyJson(const HttpResponse &response)
{
    if (response.data.metaType() == QMetaType::fromType<QJsonValue>())
        return response.data.value<QJsonValue>();
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(response.body, &error);
    if (error.error != QJsonParseError::NoError)
        return QJsonValue(QJsonValue::Undefined);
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

QJsonObject subsonicEnvelope(const HttpResponse &response)
{
    const QJsonValue envelope = replyJson(response).toObject().value(u"subsonic-response"_s);
    if (!envelope.isObject())
        failParse(response, u"no \"subsonic-response\" in the reply"_s);
    const QJsonObject object = envelope.toObject();
    if (object.value(u"status"_s).toString() == u"failed"_s) {
        const QJsonObject error = object.value(u"error"_s).toObject();
        const MSErrorInfo info = subsonicErrorInfo(codeText(error.value(u"code"_s)));
        const QString message = error.value(u"message"_s).toString();
        throw HttpError(HttpErrorKind::badResponse, response.request, response, info,
                        message.isEmpty() ? msExceptionText(info.type) : message);
    }
    return object;
}

NavidromeToken loginAnswer(const HttpResponse &response)
{
    try {
        return navidromeTokenFromJson(response.body);
    } catch (const std::exception &e) {
        failParse(response, u"login answer: "_s + QString::fromUtf8(e.what()));
    }
}

MusicServerInfo serverInfoFromEnvelope(const QJsonObject &envelope)
{
    if (!envelope.value(u"scanStatus"_s).isObject())
        throw MSError(MSErrorInfo(MSExceptionType::responseParseError),
                      u"Response parse error: no scanStatus"_s);
    try {
        return musicServerInfoFromJson(QJsonDocument(envelope).toJson(QJsonDocument::Compact));
    } catch (const std::exception &e) {
        throw MSError(MSErrorInfo(MSExceptionType::responseParseError),
                      u"Response parse error: scanStatus: "_s + QString::fromUtf8(e.what()));
    }
}

} // namespace NavidromeReplies
