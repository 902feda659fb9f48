#pragma once

#include "servers/httptypes.h"

// Turns the replies of Subsonic requests into SubsonicResponse records (the
// answer's data), and their failures into MSErrorInfo errors. Requests of
// other kinds pass untouched. A request whose extra data holds a payload
// reader (kSubsonicPayloadReaderKey) has its payload streamed into it.
class SubsonicInterceptor : public ServerKindInterceptor {
public:
    SubsonicInterceptor();

protected:
    void handleRequest(HttpRequest &request) override;
    void handleResponse(HttpResponse &response) override;
    void handleError(const HttpError &error) override;
};

// The MSErrorInfo of a Subsonic error code ("40", "70", "" ...).
MSErrorInfo subsonicErrorInfo(const QString &code);
