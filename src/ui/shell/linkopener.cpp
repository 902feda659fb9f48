#include "linkopener.h"

#include "core/logging.h"

#include <QDesktopServices>

using namespace Qt::StringLiterals;

QUrl externalLinkUrl(const QString &address)
{
    QString text = address;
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
    logInfo(u"跳转链接："_s + address);
    const QUrl url = externalLinkUrl(address);
    if (url.isEmpty()) {
        logError(u"链接跳转失败：不支持的链接 "_s + address);
        return;
    }
    if (!QDesktopServices::openUrl(url))
        logError(u"链接跳转失败：系统未能打开 "_s + address);
}

QString websiteAddress()
{
    return u"https://velloria.app"_s;
}

void openWebsite()
{
    openExternalLink(websiteAddress());
}
