#pragma once

#include "servers/httptypes.h"

#include <QCoroTask>
#include <QString>

#include <memory>
#include <optional>

class MusicServerApi;

// Which connection line answered a probe.
struct HostSwitchedEvent {
    bool isMainHost = true; // the line is the first of the server's hosts
};

// Asks every connection line at once for `path` and takes the first line, in
// list order, that answered with status 200: it becomes the api's line in use
// and the registry is told whether it is the main line. None when no line
// answered (or there is no line or no account); a single line is returned
// without a request. Each attempt is bounded, so a line that never answers
// cannot hold the probe. Never fails.
QCoro::Task<std::optional<QString>> probeHosts(std::shared_ptr<MusicServerApi> api, QString path,
                                               QueryParams query = {});
