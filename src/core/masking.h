#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

// What logs and screens get in place of a secret.
inline constexpr char16_t kMaskedValue[] = u"***";

// Masks the secret query values of every URL inside a text (nested, encoded
// URL values included), the password of URL user info and quoted tokens, so
// that a URL, a log line or an error message can be shown as it is.
QString maskSecrets(const QString &text);
QString maskSecrets(const QUrl &url);
// Name-value pairs of HTTP headers, in their order (the servers' HttpHeaders).
using HeaderList = QList<QPair<QString, QString>>;
// Masks the values of the credential headers; names are compared without case.
HeaderList maskSecrets(const HeaderList &headers);

bool isSecretQueryName(const QString &name);
bool isSecretHeaderName(const QString &name);
// Headers that carry an account's credentials; dropped when a redirect leaves the origin.
bool isCredentialHeaderName(const QString &name);
