#include "loginurls.h"

#include "core/logging.h"

#include <QUrl>

using namespace Qt::StringLiterals;

namespace {

struct DefaultPorts {
    int http;
    int https;
};

DefaultPorts defaultPorts(MusicServerType type)
{
    switch (type) {
    case MusicServerType::subsonic:
        return {4040, 443};
    case MusicServerType::navidrome:
        return {4533, 443};
    case MusicServerType::jellyfin:
    case MusicServerType::emby:
        return {8096, 8920};
    case MusicServerType::audioStation:
        return {5000, 5001};
    case MusicServerType::plex:
        return {32400, 8443};
    }
    // A kind without a case above gets the web ports, for which loginUrlCandidates adds no extra
    // entry.
    return {80, 443};
}

// Typed addresses may carry "user:password@"; the password stays out of the log.
QString forLog(const QString &url)
{
    const QUrl parsed(url);
    if (parsed.isValid() && !parsed.password().isEmpty())
        return parsed.toString(QUrl::RemovePassword);
    return url;
}

} // namespace

bool hasHttpScheme(const QString &address)
{
    return address.startsWith(u"http://"_s, Qt::CaseInsensitive) ||
           address.startsWith(u"https://"_s, Qt::CaseInsensitive);
}

QString normalizeServerUrl(const QString &address)
{
    QString url = hasHttpScheme(address) ? address : u"http://"_s + address;
    if (!url.endsWith(u'/'))
        url += u'/';
    logInfo(u"组装访问地址："_s + forLog(url));
    return url;
}

QStringList loginUrlCandidates(const QString &address, MusicServerType type)
{
    if (address.trimmed().isEmpty())
        return {};
    const QStringList forms = hasHttpScheme(address)
                                  ? QStringList{address}
                                  : QStringList{u"http://"_s + address, u"https://"_s + address};
    const DefaultPorts ports = defaultPorts(type);
    QStringList http;
    QStringList https;
    for (const QString &form : forms) {
        const QUrl url(form);
        if (!url.isValid() || url.host().isEmpty())
            continue;
        const bool secure = url.scheme().compare(u"https"_s, Qt::CaseInsensitive) == 0;
        QStringList &bucket = secure ? https : http;
        bucket << form;
        const int implied = secure ? 443 : 80;
        const int preferred = secure ? ports.https : ports.http;
        if (url.port() == -1 && implied != preferred) {
            // Built from scheme and host alone, so a typed path or user info is not carried over.
            QUrl onDefault;
            onDefault.setScheme(url.scheme().toLower());
            onDefault.setHost(url.host());
            onDefault.setPort(preferred);
            bucket << onDefault.toString();
        }
    }
    return http + https;
}
