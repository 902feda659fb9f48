/*
 * Lets the user edit the main and backup address of the current music server. hostLinesToSave()
 * checks the texts and touches no state, giving either the lines to store or a refusal; save()
 * turns a refusal into a toast, or puts the lines into the shared server configuration and saves
 * it. The page's own copies change only after a successful save.
 */
#include "serveraddresspagestate.h"

#include "core/appsettings.h"
#include "core/localization.h"
#include "core/utils.h"
#include "servers/loginurls.h"
#include "servers/musicserverapi.h"
#include "servers/musicserversettings.h"
#include "servers/musicserverstore.h"
#include "ui/overlay/modaloverlaynotifier.h"

#include <QUrl>

using namespace Qt::StringLiterals;

namespace {

// Null while the settings are not loaded, so callers must test it.
std::shared_ptr<ServerConfig> currentServer()
{
    return AppSettings::isLoaded() ? AppSettings::musicServer().currentServerConfig() : nullptr;
}

// A line the connectors can talk to: an http(s) URL with a host.
bool usableLine(const QString &url)
{
    const QUrl parsed(url, QUrl::StrictMode);
    const QString scheme = parsed.scheme().toLower();
    return parsed.isValid() && (scheme == u"http" || scheme == u"https") &&
           !parsed.host().isEmpty();
}

} // namespace

std::variant<QStringList, HostLinesRefusal>
hostLinesToSave(const QString &mainText, const QString &backupText, bool hasServer, bool chinese)
{
    if (isBlank(mainText))
        return HostLinesRefusal{chinese ? u"主线路地址不能为空"_s
                                        : u"The main line address cannot be empty"_s};
    QStringList lines{normalizeServerUrl(mainText.trimmed())};
    // A blank backup is left out of the list; as an empty entry it would fail the check below and
    // block the save.
    if (!isBlank(backupText))
        lines << normalizeServerUrl(backupText.trimmed());
    for (const QString &line : std::as_const(lines))
        if (!usableLine(line))
            return HostLinesRefusal{chinese ? u"地址无效"_s : u"Invalid address"_s};
    // Tested last, so a faulty address is reported even without a server. The false makes save()
    // show this as information, not as an error.
    if (!hasServer)
        return HostLinesRefusal{chinese ? u"当前未连接服务器，无法保存"_s
                                        : u"No server is connected, nothing to save"_s,
                                false};
    return lines;
}

ServerAddressPageState::ServerAddressPageState(QObject *parent) : QObject(parent)
{
    if (const std::shared_ptr<ServerConfig> server = currentServer()) {
        // value() gives an empty string for an index past the end, so a server with one line
        // leaves the backup field empty.
        m_main = server->hosts.value(0);
        m_backup = server->hosts.value(1);
    }
}

void ServerAddressPageState::setOverlay(ModalOverlayNotifier *overlay)
{
    if (overlay == m_overlay)
        return;
    m_overlay = overlay;
    Q_EMIT overlayChanged();
}

bool ServerAddressPageState::save(const QString &mainText, const QString &backupText)
{
    const std::shared_ptr<ServerConfig> server = currentServer();
    const auto outcome =
        hostLinesToSave(mainText, backupText, server != nullptr, isChineseLocale());
    if (const auto *refusal = std::get_if<HostLinesRefusal>(&outcome)) {
        if (m_overlay) {
            if (refusal->error)
                m_overlay->closeOverlayWithErrorToast(refusal->message);
            else
                m_overlay->closeOverlayWithInfoToast(refusal->message);
        }
        return false;
    }
    const QStringList lines = std::get<QStringList>(outcome);
    // The server cannot be null here, since its absence has already led to a refusal. The new list
    // replaces the old one whole.
    server->hosts = lines;
    // A line index from the longer list would leave every request without a
    // line until the next check.
    if (server->api && server->api->hostIndex >= lines.size())
        server->api->hostIndex = 0;
    saveMusicServerConfig();
    // Taken from the stored lines, so the page shows the normalized addresses rather than the
    // typed ones.
    m_main = lines.value(0);
    m_backup = lines.value(1);
    Q_EMIT linesChanged();
    if (m_overlay)
        m_overlay->closeOverlayWithSuccessToast(pickText(u"保存成功"_s, u"Save Success"_s));
    return true;
}
