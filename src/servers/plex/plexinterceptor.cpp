/*
 * Logs a failed Plex request, then searches a 401 answer for the error that asks for a
 * verification code. If it is found, a new failure is thrown in place of the old one; otherwise
 * the method just returns.
 */
#include "servers/plex/plexinterceptor.h"

#include "core/logging.h"
#include "servers/plex/plexxml.h"

using namespace Qt::StringLiterals;

namespace {

// The account service's code for a sign-in that lacks the verification code.
const QString kVerificationCodeNeeded = u"1029"_s;

} // namespace

void PlexInterceptor::handleError(const HttpError &error)
{
    const std::optional<HttpResponse> &response = error.response();
    const HttpRequest &request = error.request();
    const QString status = response ? QString::number(response->statusCode) : u"null"_s;
    // Prints the path alone, which leaves the address's query out of this line.
    printToConsole(u"Plex Error ["_s + request.method + u"] "_s + request.url.path() + u" ["_s +
                   status + u']');
    printToConsole(response ? QString::fromUtf8(response->body) : u"null"_s);

    if (!response || response->statusCode != 401)
        return;
    const QString body = QString::fromUtf8(response->body);
    // Keeps bodies that are not XML away from the parser.
    if (!body.startsWith(u"<?xml"_s))
        return;
    XmlElement root;
    try {
        root = parsePlexXml(body);
    } catch (const XmlParseError &) {
        // Not readable after all: the caller gets the plain status failure.
        return;
    }
    for (const XmlElement *entry : plexChildrenNamed(root, u"error")) {
        if (entry->attribute(u"code") == kVerificationCodeNeeded) {
            // Kind, request and response are carried over, so a handler still sees status 401; the
            // error info and the service's own message are new.
            throw HttpError(error.kind(), request, response,
                            MSErrorInfo(MSExceptionType::twoFactorRequired),
                            plexText(*entry, u"message"));
        }
    }
}
