#pragma once

#include "data/serverrecords.h"
#include "servers/accountrecords.h"
#include "servers/httptypes.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>

// Reading Navidrome's answers. A reply that is not of the shape asked for
// throws HttpError with a responseParseError that keeps the answer.
namespace NavidromeReplies {

// The decoded JSON body, whatever content type the server named; undefined
// for an empty or undecodable body.
QJsonValue replyJson(const HttpResponse &response);

// `value` as an object.
QJsonObject objectOf(const HttpResponse &response, const QJsonValue &value);
// The reply as a list; no body counts as an empty one.
QJsonArray listOrEmpty(const HttpResponse &response);
// The reply as a list, which it must be.
QJsonArray requiredList(const HttpResponse &response);

// The object under "subsonic-response". A "failed" envelope is a failure like
// any other: its error code goes through the Subsonic error table.
QJsonObject subsonicEnvelope(const HttpResponse &response);

// The login answer of "auth/login".
NavidromeToken loginAnswer(const HttpResponse &response);

// The server info of a "rest/getScanStatus" envelope, which must hold "scanStatus".
MusicServerInfo serverInfoFromEnvelope(const QJsonObject &envelope);

} // namespace NavidromeReplies
