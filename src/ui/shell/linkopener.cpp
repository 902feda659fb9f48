/*
 * Turns link texts into URLs and hands the accepted ones to the desktop or to an installed
 * replacement opener. openExternalLink runs the whole path: externalLinkUrl filters the address,
 * the attempt is logged, and openSystemUrl passes it on. openWebsite takes the same path with a
 * fixed address.
 */
#include "linkopener.h"

#include "core/logging.h"
#include "core/masking.h"

#include <QDesktopServices>

using namespace Qt::StringLiterals;

namespace {
SystemUrlOpener &systemOpener()
{
    static SystemUrlOpener opener;
    return opener;
}
} // namespace

bool openSystemUrl(const QUrl &url)
{
    if (const SystemUrlOpener &opener = systemOpener())
        return opener(url);
    return QDesktopServices::openUrl(url);
}

void setSystemUrlOpener(SystemUrlOpener opener)
{
    systemOpener() = std::move(opener);
}

QUrl externalLinkUrl(const QString &address)
{
    QString text = address;
    // Both escapes are undone before parsing, since the scheme check needs a real colon:
    // "mailto%3Aname" has no scheme, "mailto:name" has one.
    text.replace(u"%3A"_s, u":"_s, Qt::CaseInsensitive);
    text.replace(u"%23"_s, u"#"_s);
    const QUrl url(text);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != u"http"_s && scheme != u"https"_s && scheme != u"mailto"_s))
        return {};
    return url;
}

void openExternalLink(const QString &address)
{
    const QUrl url = externalLinkUrl(address);
    // Links can come from server data and carry its tokens: logged masked.
    const QString shown = url.isEmpty() ? maskSecrets(address) : maskSecrets(url);
    logInfo(u"跳转链接："_s + shown);
    if (url.isEmpty()) {
        logError(u"链接跳转失败：不支持的链接 "_s + shown);
        return;
    }
    if (!openSystemUrl(url))
        logError(u"链接跳转失败：系统未能打开 "_s + shown);
}

QString websiteAddress()
{
    return u"https://velloria.app"_s;
}

void openWebsite()
{
    openExternalLink(websiteAddress());
}
