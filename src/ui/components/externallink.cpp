/*
 * Checks a link and hands it to the opener set by setExternalLinkOpener(), or else to the desktop;
 * each failure ends in a log line.
 */
#include "externallink.h"

#include "core/logging.h"
#include "core/masking.h"

#include <QDesktopServices>

using namespace Qt::StringLiterals;

namespace {
std::function<bool(const QUrl &)> g_opener;
} // namespace

void setExternalLinkOpener(std::function<bool(const QUrl &)> opener)
{
    g_opener = std::move(opener);
}

void openExternalLink(const QString &url)
{
    QString text = url;
    // Needed before parsing: "https%3A//host" has no scheme until its colon is restored.
    text.replace(u"%3A"_s, u":"_s).replace(u"%23"_s, u"#"_s);
    logInfo(u"跳转链接："_s + maskSecrets(text));
    const QUrl link(text, QUrl::StrictMode);
    const QString scheme = link.scheme().toLower();
    if (!link.isValid()) {
        logError(u"链接跳转失败："_s + link.errorString());
        return;
    }
    // A relative link has an empty scheme and is refused here too.
    if (scheme != u"http"_s && scheme != u"https"_s && scheme != u"mailto"_s) {
        logError(u"链接跳转失败：不允许打开的链接类型 "_s +
                 (scheme.isEmpty() ? u"(none)"_s : scheme));
        return;
    }
    const bool opened = g_opener ? g_opener(link) : QDesktopServices::openUrl(link);
    if (!opened)
        logError(u"链接跳转失败：系统无法打开 "_s + maskSecrets(link));
}
