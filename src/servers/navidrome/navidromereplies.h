#pragma once

#include "data/serverrecords.h"
#include "servers/accountrecords.h"
#include "servers/httptypes.h"
#include "servers/jsonview.h"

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
JsonView objectOf(const HttpResponse &response, const JsonView &value);
// The JSON of a list read's answer, whatever content type it names (as replyJson).
JsonReply listReply(const HttpResponse &response);
// `reply` (the listReply of `response`) as a list; no body counts as an empty one.
JsonView listOrEmpty(const HttpResponse &response, const JsonView &reply);
// `reply` (the listReply of `response`) as a list, which it must be.
JsonView requiredList(const HttpResponse &response, const JsonView &reply);

// The object under "subsonic-response" of `reply` (the answer's JSON). A
// "failed" envelope is a failure like any other: its error code goes through
// the Subsonic error table.
JsonView subsonicEnvelope(const HttpResponse &response, const JsonView &reply);
// As above, of an answer the client decoded.
QJsonObject subsonicEnvelope(const HttpResponse &response);

// The login answer of "auth/login".
NavidromeToken loginAnswer(const HttpResponse &response);

// The server info of a "rest/getScanStatus" envelope, which must hold "scanStatus".
MusicServerInfo serverInfoFromEnvelope(const QJsonObject &envelope);

} // namespace NavidromeReplies
