#include "subsonicinterceptor.h"

#include "servers/subsonic/subsonicresponse.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace {

[[noreturn]] void failParse(const HttpResponse &response, const QString &detail)
{
    throw HttpError(HttpErrorKind::badResponse, response.request, response,
                    MSErrorInfo(MSExceptionType::responseParseError, std::nullopt, detail),
                    msExceptionText(MSExceptionType::responseParseError));
}

} // namespace

SubsonicInterceptor::SubsonicInterceptor() : ServerKindInterceptor(MusicServerType::subsonic)
{
}

MSErrorInfo subsonicErrorInfo(const QString &code)
{
    static const QHash<QString, MSExceptionType> table = {
        {u"10"_s, MSExceptionType::missingParameter},
        {u"20"_s, MSExceptionType::clientVersionTooLow},
        {u"30"_s, MSExceptionType::serverVersionTooLow},
        {u"40"_s, MSExceptionType::invalidUsernameOrPassword},
        {u"41"_s, MSExceptionType::unsupportedAuthenticationMethod},
        {u"50"_s, MSExceptionType::insufficientPermissions},
        {u"60"_s, MSExceptionType::trialExpired},
    };
    const auto it = table.constFind(code);
    if (it != table.constEnd())
        return MSErrorInfo(*it);
    return MSErrorInfo(MSExceptionType::serverError, u"SU_"_s + code);
}

void SubsonicInterceptor::handleRequest(HttpRequest &request)
{
    // The body is read as XML here; the client must not try to decode it
    // first, whatever content type the server claims.
    request.responseType = HttpResponseType::bytes;
}

void SubsonicInterceptor::handleResponse(HttpResponse &response)
{
    // Only XML is read; a server answering JSON (or a proxy's page) is refused
    // before its body is looked at.
    const QString contentType = response.header(u"content-type"_s).value_or(QString());
    if (!contentType.contains(u"application/xml"_s, Qt::CaseInsensitive) &&
        !contentType.contains(u"text/xml"_s, Qt::CaseInsensitive))
        failParse(response, u"content type \""_s + contentType + u'"');

    // A list read maps its rows as they are read; what its reader throws
    // fails the request as it is.
    const auto payloadReader = response.request.extra.value(kSubsonicPayloadReaderKey)
                                   .value<std::shared_ptr<SubsonicPayloadReader>>();
    std::variant<SubsonicResponse, SubsonicFailure> envelope;
    try {
        envelope = readSubsonicEnvelope(response.body, payloadReader.get());
    } catch (const XmlParseError &error) {
        failParse(response, QString::fromUtf8(error.what()));
    }
    if (auto *failure = std::get_if<SubsonicFailure>(&envelope))
        throw HttpError(HttpErrorKind::badResponse, response.request, std::nullopt,
                        subsonicErrorInfo(failure->code), failure->message);
    response.data = QVariant::fromValue(std::get<SubsonicResponse>(std::move(envelope)));
}

void SubsonicInterceptor::handleError(const HttpError &error)
{
    const std::optional<HttpResponse> &response = error.response();
    if (!response)
        return;
    if (response->statusCode == 404)
        throw HttpError(error.kind(), error.request(), std::nullopt,
                        MSErrorInfo(MSExceptionType::notFound),
                        msExceptionText(MSExceptionType::notFound));

    // A proxy or servlet container's error page: its first heading or paragraph
    // says more than the status does.
    const QString body = QString::fromUtf8(response->body);
    if (!body.startsWith(u'<') || !body.endsWith(u'>'))
        return;
    static const QRegularExpression heading(u"<(h\\d|p)>(.*?)</\\1>"_s);
    const QRegularExpressionMatch match = heading.match(body);
    if (match.hasMatch())
        throw HttpError(error.kind(), error.request(), response,
                        MSErrorInfo(MSExceptionType::unknown), match.captured(2));
}
