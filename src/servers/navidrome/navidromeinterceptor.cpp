/*
 * Failed requests reach handleError, which logs them and then either throws a replacement
 * HttpError with a clearer text or returns without raising one. errorText supplies that text from
 * the answer's body. A replacement keeps the kind, request and response of the original, so
 * whoever catches it still has the whole exchange.
 */
#include "navidromeinterceptor.h"

#include "core/logging.h"
#include "servers/mserror.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace Qt::StringLiterals;

namespace {

// Brings an "error" value of whatever JSON type to a text: {"error":"not found"} gives not found,
// and {"error":{"code":5}} gives the compact {"code":5}. A body that is not a JSON object, or one
// whose "error" is missing or null, gives none.
std::optional<QString> errorText(const QByteArray &body)
{
    const QJsonDocument document = QJsonDocument::fromJson(body);
    if (!document.isObject())
        return std::nullopt;
    const QJsonValue error = document.object().value(u"error"_s);
    if (error.isUndefined() || error.isNull())
        return std::nullopt;
    if (error.isString())
        return error.toString();
    if (error.isDouble())
        return QString::number(error.toDouble());
    if (error.isBool())
        return error.toBool() ? u"true"_s : u"false"_s;
    return QString::fromUtf8(error.isArray()
                                 ? QJsonDocument(error.toArray()).toJson(QJsonDocument::Compact)
                                 : QJsonDocument(error.toObject()).toJson(QJsonDocument::Compact));
}

} // namespace

NavidromeInterceptor::NavidromeInterceptor() : ServerKindInterceptor(MusicServerType::navidrome)
{
}

void NavidromeInterceptor::handleError(const HttpError &error)
{
    const std::optional<HttpResponse> &response = error.response();
    // The path alone: the query of a "rest/" request carries the account's token.
    const QString path =
        error.request()
            .url.adjusted(QUrl::RemoveQuery | QUrl::RemoveUserInfo | QUrl::RemoveFragment)
            .toString(QUrl::FullyEncoded);
    printToConsole(u"Navidrome Error ["_s + error.request().method + u"] "_s + path + u" ["_s +
                   (response ? QString::number(response->statusCode) : u"null"_s) + u']');
    if (!response)
        return;
    // Tested before the body is read, so a 401 gets the credentials text even when its body has an
    // "error" of its own.
    if (response->statusCode == 401)
        throw HttpError(error.kind(), error.request(), response,
                        MSErrorInfo(MSExceptionType::invalidUsernameOrPassword),
                        msExceptionText(MSExceptionType::invalidUsernameOrPassword));
    if (const std::optional<QString> text = errorText(response->body))
        throw HttpError(error.kind(), error.request(), response,
                        MSErrorInfo(MSExceptionType::unknown), *text);
}
