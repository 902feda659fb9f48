/*
 * Fetches a small JSON file over HTTP and hands its content to the notifier as a
 * LatestVersionInfo. checkLatestVersion awaits fetchLatestVersion, which passes the decoded object
 * to latestVersionInfoFromJson. The helpers below throw on a bad key, and the fetch turns that
 * exception, like a network error, into an empty optional. Overlong texts and lists are cut rather
 * than refused, so they still give a record.
 */
#include "latestversion.h"

#include "core/logging.h"
#include "servers/httpclient.h"
#include "servers/outsideservices.h"
#include "servers/requestlog.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>

#include <cmath>
#include <limits>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {

[[noreturn]] void refuse(const char *key)
{
    throw std::invalid_argument(std::string("latest_version.json: bad or missing \"") + key + "\"");
}

// The file is the download host's, and its texts go into a dialog.
constexpr qint64 kMaxReplyBytes = 1024 * 1024;
constexpr qsizetype kMaxVersionChars = 64;
constexpr qsizetype kMaxLineChars = 500;
constexpr qsizetype kMaxLines = 50;

// A missing key reads as an undefined value, which fails isString just as a wrong type does, so
// both end in refuse.
QString stringOf(const QJsonObject &json, const char *key, qsizetype maxChars)
{
    const QJsonValue value = json.value(QLatin1StringView(key));
    if (!value.isString())
        refuse(key);
    return value.toString().left(maxChars);
}

int wholeNumberOf(const QJsonObject &json, const char *key)
{
    const QJsonValue value = json.value(QLatin1StringView(key));
    if (!value.isDouble())
        refuse(key);
    const double number = value.toDouble();
    // The range is tested before the cast because converting a double that does not fit an int is
    // undefined behaviour. 45.0 passes, 45.5 fails the floor comparison and 3000000000 fails the
    // upper bound.
    if (!std::isfinite(number) || std::floor(number) != number ||
        number < double(std::numeric_limits<int>::min()) ||
        number > double(std::numeric_limits<int>::max()))
        refuse(key);
    return int(number);
}

QStringList stringsOf(const QJsonObject &json, const char *key)
{
    const QJsonValue value = json.value(QLatin1StringView(key));
    if (!value.isArray())
        refuse(key);
    QStringList lines;
    for (const QJsonValue &entry : value.toArray()) {
        if (!entry.isString())
            refuse(key);
        // Entries past the fiftieth are dropped but still type-checked, so a number in place 51
        // refuses the whole list.
        if (lines.size() < kMaxLines)
            lines << entry.toString().left(kMaxLineChars);
    }
    return lines;
}

// The general client reads answers of up to 64 MB; this file is a few lines.
// Its requests are traced as the general client's are.
HttpClient &versionClient()
{
    // Made at the first request and shared by later ones, with the application object as its
    // parent.
    static HttpClient *client = [] {
        auto *made = new HttpClient(QCoreApplication::instance());
        made->setConnectTimeout(3000);
        made->setMaxBodyBytes(kMaxReplyBytes);
        made->addInterceptor(std::make_shared<RequestLogInterceptor>(nullptr));
        return made;
    }();
    return *client;
}

} // namespace

QString latestVersionDownloadPage()
{
    return u"https://velloria.app/download"_s;
}

LatestVersionInfo latestVersionInfoFromJson(const QJsonObject &json)
{
    LatestVersionInfo info;
    info.version = stringOf(json, "version", kMaxVersionChars);
    info.build = wholeNumberOf(json, "build");
    stringOf(json, "updateAt", 0); // required, its value unused
    info.changelog = stringsOf(json, "list");
    info.enChangelog = stringsOf(json, "enList");
    return info;
}

QCoro::Task<std::optional<LatestVersionInfo>> fetchLatestVersion()
{
    const OutsideServices &services = OutsideServices::instance();
    const QString address = services.latestVersionFile;
    // An address of spaces alone counts as none, and the client is not even created for it.
    if (address.trimmed().isEmpty())
        co_return std::nullopt;
    HttpRequest request;
    request.url = QUrl(address);
    // Decoded here whatever content type the download host sends.
    request.responseType = HttpResponseType::bytes;
    request.timeoutMs = services.latestVersionTimeoutMs;
    try {
        const HttpResponse response = co_await versionClient().send(std::move(request));
        // Malformed text gives a null document, so the isObject test catches parse errors as well
        // as a top-level array.
        const QJsonDocument document = QJsonDocument::fromJson(response.body);
        if (!document.isObject())
            co_return std::nullopt;
        co_return latestVersionInfoFromJson(document.object());
    } catch (const HttpError &e) {
        logDebug(u"获取最新版本失败："_s + e.toString());
    } catch (const std::exception &e) {
        // A bad key arrives here as std::invalid_argument, and its message puts the key's name
        // into the log.
        logDebug(u"获取最新版本失败："_s + QString::fromUtf8(e.what()));
    }
    co_return std::nullopt;
}

QCoro::Task<> checkLatestVersion(QPointer<VersionUpdateNotifier> notifier)
{
    std::optional<LatestVersionInfo> latest = co_await fetchLatestVersion();
    logInfo(u"最新版本: "_s + (latest ? latest->version : u"null"_s));
    // The notifier may be destroyed while the fetch is suspended; the QPointer is null then and
    // the result is dropped.
    if (notifier)
        notifier->setLatest(std::move(latest));
}
