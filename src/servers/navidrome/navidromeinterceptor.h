#pragma once

#include "servers/httptypes.h"

// Turns the failures of Navidrome requests into MSErrorInfo errors: a 401 is a
// wrong user name or password, a JSON error body carries the server's text.
// Answers, and the requests of other kinds, pass untouched.
class NavidromeInterceptor : public ServerKindInterceptor {
public:
    NavidromeInterceptor();

protected:
    void handleError(const HttpError &error) override;
};
