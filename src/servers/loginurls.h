#pragma once

#include "core/enums.h"

#include <QString>
#include <QStringList>

// True when the address begins with "http://" or "https://" in any letter case.
// A host that merely begins with the letters (httpbox.lan) has no scheme.
bool hasHttpScheme(const QString &address);

// The typed address as a base URL: "http://" in front when it has no scheme,
// a trailing "/". Logs the result.
QString normalizeServerUrl(const QString &address);

// The URLs worth trying for a typed address: the address itself when it has a
// scheme, else its http and https forms; each form that leaves the port implied
// is followed by the same scheme and host on the kind's default port. Every http
// entry comes before the https entries. A blank or unparsable address gives none.
QStringList loginUrlCandidates(const QString &address, MusicServerType type);
