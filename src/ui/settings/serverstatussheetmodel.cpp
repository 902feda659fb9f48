/*
 * Words a server's stored info and the last library sync time as five display strings. The
 * constructor reads the settings, the clock and the locale once and passes them to
 * serverStatusTexts, which takes the server, both times and the language as arguments. Data that
 * is missing at any level reads as Unknown, apart from the status line.
 */
#include "serverstatussheetmodel.h"

#include "core/appsettings.h"
#include "core/clock.h"
#include "core/localization.h"
#include "core/relativetime.h"
#include "servers/musicserversettings.h"
#include "servers/serverconfig.h"
#include "ui/login/servertypelistmodel.h"

using namespace Qt::StringLiterals;

ServerStatusTexts serverStatusTexts(const ServerConfig *server,
                                    const std::optional<QDateTime> &lastFetched,
                                    const QDateTime &now, bool chinese)
{
    const QString unknown = chinese ? u"未知"_s : u"Unknown"_s;
    const QString locale = chinese ? u"zh"_s : u"en"_s;
    const std::optional<MusicServerInfo> info = server ? server->info : std::nullopt;
    // Without a server, its info or a scan status, this is false, so the status then reads Normal,
    // not Unknown.
    const bool scanning = info && info->scanStatus && info->scanStatus->scanning;
    const std::optional<QDateTime> lastScan =
        info && info->scanStatus ? info->scanStatus->lastScan : std::nullopt;

    ServerStatusTexts texts;
    texts.title = server ? serverTypeTitle(server->serverType) : unknown;
    texts.status =
        scanning ? (chinese ? u"扫描中"_s : u"Scanning"_s) : (chinese ? u"正常"_s : u"Normal"_s);
    texts.version = info && !info->serverVersion.isEmpty() ? info->serverVersion : unknown;
    texts.scanTime = lastScan ? formatRelativeTime(*lastScan, locale, now) : unknown;
    texts.updatedTime = lastFetched ? formatRelativeTime(*lastFetched, locale, now) : unknown;
    return texts;
}

ServerStatusSheetModel::ServerStatusSheetModel(QObject *parent) : QObject(parent)
{
    // Settings that are not loaded yet give the same texts as having no server and no sync, and
    // they stay for this object's life.
    if (!AppSettings::isLoaded()) {
        m_texts = serverStatusTexts(nullptr, std::nullopt, appClock().now(), isChineseLocale());
        return;
    }
    const std::shared_ptr<ServerConfig> server = AppSettings::musicServer().currentServerConfig();
    m_texts = serverStatusTexts(server.get(), AppSettings::library().lastFetchedTime,
                                appClock().now(), isChineseLocale());
}
