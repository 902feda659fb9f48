/*
 * Gives each failure kind its code and text, and reads such details back out of caught exceptions.
 * MSError fixes its masked what() text when it is built, while message() returns the text
 * unmasked, so errorMessageOf masks whatever it returns. Both lookup functions go by the
 * exception's dynamic type, trying MSError first and HttpError second.
 */
#include "mserror.h"

#include "core/masking.h"
#include "httptypes.h"

using namespace Qt::StringLiterals;

QString msExceptionCode(MSExceptionType type)
{
    switch (type) {
    case MSExceptionType::responseParseError:
        return u"CU_0001"_s;
    case MSExceptionType::serverError:
        // The one code without a number; a creator can pass a fuller one to MSErrorInfo.
        return u"SU"_s;
    case MSExceptionType::invalidUsernameOrPassword:
        return u"CU_0002"_s;
    case MSExceptionType::unknown:
        return u"SU_0001"_s;
    case MSExceptionType::missingParameter:
        // Written with a T, unlike its neighbours; servers and logs already know it so.
        return u"CT_0003"_s;
    case MSExceptionType::clientVersionTooLow:
        return u"CU_0004"_s;
    case MSExceptionType::serverVersionTooLow:
        return u"SU_0002"_s;
    case MSExceptionType::unsupportedAuthenticationMethod:
        return u"CU_0005"_s;
    case MSExceptionType::insufficientPermissions:
        return u"CU_0006"_s;
    case MSExceptionType::trialExpired:
        return u"SU_0003"_s;
    case MSExceptionType::pleaseSelectPlexServer:
        return u"CU_0007"_s;
    case MSExceptionType::notFound:
        return u"SU_0004"_s;
    case MSExceptionType::twoFactorRequired:
        return u"CU_0008"_s;
    }
    return u"SU_0001"_s;
}

QString msExceptionText(MSExceptionType type)
{
    switch (type) {
    case MSExceptionType::responseParseError:
        return u"Response parse error"_s;
    case MSExceptionType::serverError:
        return u"Server error"_s;
    case MSExceptionType::invalidUsernameOrPassword:
        return u"Invalid username or password"_s;
    case MSExceptionType::unknown:
        return u"Unknown error"_s;
    case MSExceptionType::missingParameter:
        return u"Missing parameter"_s;
    case MSExceptionType::clientVersionTooLow:
        return u"Client version too low"_s;
    case MSExceptionType::serverVersionTooLow:
        return u"Server version too low"_s;
    case MSExceptionType::unsupportedAuthenticationMethod:
        return u"Unsupported authentication method"_s;
    case MSExceptionType::insufficientPermissions:
        return u"Insufficient permissions"_s;
    case MSExceptionType::trialExpired:
        return u"Trial expired"_s;
    case MSExceptionType::pleaseSelectPlexServer:
        return u"Please select the Plex server to connect"_s;
    case MSExceptionType::notFound:
        return u"Not found"_s;
    case MSExceptionType::twoFactorRequired:
        return u"Two-factor authentication required"_s;
    }
    return u"Unknown error"_s;
}

// Leaves out data, which can hold a token, because this text becomes part of what().
QString MSErrorInfo::toString() const
{
    return u"MSErrorInfo{type: "_s + enumText(type) + u", code: "_s + code + u'}';
}

MSError::MSError(MSErrorInfo info, std::optional<QString> message)
    : m_info(std::move(info)), m_message(std::move(message))
{
    // The parameter has been moved from by now, so this->message() has to name the member
    // function, which reads the members set above. The bytes are stored because what() returns a
    // pointer into them. A notFound error without a message starts with "Not found
    // (MSErrorInfo{type: ".
    m_what = maskSecrets(this->message() + u" ("_s + m_info.toString() + u')').toUtf8();
}

QString MSError::message() const
{
    // A message that was given but is empty still counts; only an absent one falls back to the
    // kind's text.
    return m_message ? *m_message : msExceptionText(m_info.type);
}

// Not an MSError, so msErrorInfoOf finds no info in it and errorMessageOf uses its what().
UnsupportedOperationError::UnsupportedOperationError(const QString &operation, MusicServerType kind)
    : std::runtime_error(
          QString(operation + u" is not supported by "_s + enumName(kind) + u" servers"_s)
              .toStdString())
{
}

std::optional<MSErrorInfo> msErrorInfoOf(const std::exception &error)
{
    // The pointer form of dynamic_cast yields null on a mismatch instead of throwing, so the next
    // type can be tried.
    if (const auto *ms = dynamic_cast<const MSError *>(&error))
        return ms->info();
    if (const auto *http = dynamic_cast<const HttpError *>(&error))
        return http->error();
    return std::nullopt;
}

QString errorMessageOf(const std::exception &error)
{
    if (const auto *ms = dynamic_cast<const MSError *>(&error))
        return maskSecrets(ms->message());
    if (const auto *http = dynamic_cast<const HttpError *>(&error)) {
        // An HttpError without a message falls through to what() below.
        if (http->message())
            return maskSecrets(*http->message());
    }
    return maskSecrets(QString::fromUtf8(error.what()));
}
