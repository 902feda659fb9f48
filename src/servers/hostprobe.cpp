/*
 * Finds a reachable address for a server by asking all its hosts in parallel. probe starts one
 * answers task per host, then collects the results in list order, stores the winner in the api and
 * notifies the registry. Failures of a single host stop in answers, the remaining ones in
 * probeHosts.
 */
#include "hostprobe.h"

#include "core/logging.h"
#include "httpclient.h"
#include "musicserverapi.h"
#include "musicserverclient.h"
#include "musicserversettings.h"
#include "serverauth.h"

#include <vector>

using namespace Qt::StringLiterals;

namespace {
// Turns a failed request into false; an exception would otherwise end the loop in probe before
// later hosts were looked at.
QCoro::Task<bool> answers(HttpClient *client, HttpRequest request)
{
    try {
        const HttpResponse response = co_await client->send(std::move(request));
        co_return response.statusCode == 200;
    } catch (const std::exception &) {
        co_return false;
    }
}

QCoro::Task<std::optional<QString>> probe(std::shared_ptr<MusicServerApi> api, QString path,
                                          QueryParams query)
{
    const std::shared_ptr<ServerConfig> config = api->server();
    const std::shared_ptr<ServerCredential> credential = config->currentCredential();
    // A copy, so the index chosen after the waits still fits the list that was asked.
    const QStringList hosts = config->hosts;
    if (hosts.isEmpty() || !credential)
        co_return std::nullopt;
    // Leaves hostIndex alone and notifies nobody.
    if (hosts.size() == 1)
        co_return hosts.first();

    const HttpHeaders headers = authHeaders(*credential, api->serverType());
    std::vector<QCoro::Task<bool>> attempts;
    attempts.reserve(size_t(hosts.size()));
    for (const QString &host : hosts) {
        HttpRequest request;
        // Joined as they are: the slash between host and path must already be in one of them.
        request.url = QUrl(host + path);
        request.query = query;
        request.headers = headers;
        request.extra = api->requestExtra();
        request.timeoutMs = MusicServerClient::boundedRequestMs();
        // Tasks start at once: every line is asked at the same time.
        attempts.push_back(answers(api->httpClient(), std::move(request)));
    }
    std::optional<qsizetype> chosen;
    // Position decides, not speed: if host 0 fails and 1 and 2 answer, 1 wins even when 2 was
    // faster. Later attempts are still awaited, so the slowest one sets the duration.
    for (size_t i = 0; i < attempts.size(); ++i) {
        const bool ok = co_await std::move(attempts[i]);
        if (ok && !chosen)
            chosen = qsizetype(i);
    }
    if (!chosen)
        co_return std::nullopt;
    api->hostIndex = int(*chosen);
    // Without an owner the switch goes unreported; hostIndex is set first, so a listener already
    // sees the new line.
    if (MusicServerSettings *registry = api->server()->owner()) {
        if (registry->onHostSwitched)
            registry->onHostSwitched(HostSwitchedEvent{*chosen == 0});
    }
    co_return hosts.at(*chosen);
}
} // namespace

QCoro::Task<std::optional<QString>> probeHosts(std::shared_ptr<MusicServerApi> api, QString path,
                                               QueryParams query)
{
    try {
        // Awaited inside the try, so that what probe throws reaches the catch below.
        co_return co_await probe(std::move(api), std::move(path), std::move(query));
    } catch (const std::exception &e) {
        logDebug(u"probe of the connection lines failed: "_s + QString::fromUtf8(e.what()));
        co_return std::nullopt;
    }
}
