#pragma once

#include <QString>
#include <QUrl>

// The address opened for a link text: "%3A" and "%23" turned back into ":"
// and "#"; invalid unless it is an http, https or mailto address.
QUrl externalLinkUrl(const QString &address);

// Opens the address with the system's handler; other schemes are refused.
// Failures are logged, never shown.
void openExternalLink(const QString &address);

// The maker's website.
QString websiteAddress();
void openWebsite();
