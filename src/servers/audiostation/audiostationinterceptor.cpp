/*
 * Decides whether an Audio Station answer is a success, and turns the others into an HttpError.
 * Text bodies are first replaced by their decoded JSON, so the check here and later readers of the
 * response see the same value. A refused sign-in that needs a two-factor code gets its own error
 * type, which AudioStationApi::authLogin() picks out; other failures share the server error type.
 */
#include "audiostationinterceptor.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace Qt::StringLiterals;

namespace {

// Gathers the "type" strings under error.errors.types in their order. When "errors" is not an
// object the list is empty, which handleResponse() reads as "no details".
QStringList errorTypes(const QJsonObject &error)
{
    QStringList types;
    const QJsonValue errors = error.value(u"errors"_s);
    if (!errors.isObject())
        return types;
    for (const QJsonValue &entry : errors.toObject().value(u"types"_s).toArray()) {
        const QJsonValue type = entry.toObject().value(u"type"_s);
        if (type.isString())
            types.append(type.toString());
    }
    return types;
}

} // namespace

void AudioStationInterceptor::handleResponse(HttpResponse &response)
{
    if (response.data.typeId() == QMetaType::QString ||
        response.data.typeId() == QMetaType::QByteArray) {
        QJsonParseError parseError;
        const QJsonDocument document = QJsonDocument::fromJson(
            response.data.typeId() == QMetaType::QString ? response.data.toString().toUtf8()
                                                         : response.data.toByteArray(),
            &parseError);
        // An empty text body is not valid JSON either and ends here.
        if (parseError.error != QJsonParseError::NoError)
            throw HttpError(HttpErrorKind::badResponse, response.request, response,
                            MSErrorInfo(MSExceptionType::responseParseError),
                            msExceptionText(MSExceptionType::responseParseError));
        response.data = QVariant::fromValue(document.isArray() ? QJsonValue(document.array())
                                                               : QJsonValue(document.object()));
    }

    const QJsonValue data = response.json();
    const QJsonValue success = data.toObject().value(u"success"_s);
    // Only an explicit false fails a 200 answer: {"data":{}} passes, {"success":false} does not.
    // Any other status fails even with "success": true.
    if (response.statusCode == 200 && !(success.isBool() && !success.toBool()))
        return;

    // An error answer without an "error" object still fails, as an unknown server error.
    const QJsonObject error = data.toObject().value(u"error"_s).toObject();
    const QJsonValue codeValue = error.value(u"code"_s);
    const QStringList types = errorTypes(error);
    // The code alone is not enough; the "otp" type must be listed too. A missing or non-integer
    // code becomes -1 and cannot match.
    if (codeValue.toInteger(-1) == 403 && types.contains(u"otp"_s)) {
        const QVariant token = error.value(u"errors"_s).toObject().value(u"token"_s).toVariant();
        throw HttpError(HttpErrorKind::badResponse, response.request, response,
                        MSErrorInfo(MSExceptionType::twoFactorRequired, std::nullopt, token),
                        msExceptionText(MSExceptionType::twoFactorRequired));
    }
    // The error's own code wins over the HTTP status: code 400 in a 200 answer gives "SU_400",
    // while a 502 without a code gives "SU_502".
    const QString code = codeValue.isDouble() ? QString::number(codeValue.toInteger())
                                              : QString::number(response.statusCode);
    throw HttpError(HttpErrorKind::badResponse, response.request, response,
                    MSErrorInfo(MSExceptionType::serverError, u"SU_"_s + code),
                    types.isEmpty() ? u"unknown error"_s : types.join(u','));
}
