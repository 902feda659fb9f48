#pragma once

#include <QString>
#include <QUrl>

#include <functional>

// The address opened for a link text: "%3A" and "%23" turned back into ":"
// and "#"; invalid unless it is an http, https or mailto address.
QUrl externalLinkUrl(const QString &address);

// Opens the address with the system's handler; other schemes are refused.
// Failures are logged, never shown.
void openExternalLink(const QString &address);

// Hands the URL to the system's handler as it is; false when the handler
// refuses it. The opener can be replaced (none: the system's again), so
// that a run without a desktop can see what would have opened.
bool openSystemUrl(const QUrl &url);
using SystemUrlOpener = std::function<bool(const QUrl &)>;
void setSystemUrlOpener(SystemUrlOpener opener);

// The maker's website.
QString websiteAddress();
void openWebsite();
