#include "configmigration.h"

#include "core/appsettings.h"
#include "core/logging.h"
#include "core/settingsstore.h"
#include "core/utils.h"
#include "servers/musicserversettings.h"
#include "servers/musicserverstore.h"

using namespace Qt::StringLiterals;

namespace {

// The text under `key`, none when it is missing, null or not a text.
std::optional<QString> loginText(const QVariantMap &loginInfo, const QString &key)
{
    const auto it = loginInfo.constFind(key);
    if (it == loginInfo.constEnd() || it->metaType() != QMetaType::fromType<QString>())
        return std::nullopt;
    return it->toString();
}

// Keys that the old login answer should have had; only their names are
// logged, never the values, which are secrets.
void warnMissing(const QStringList &keys, const QString &what)
{
    logWarning(u"旧配置的登录信息缺少 "_s + keys.join(u", "_s) + u"，已跳过 "_s + what);
}

// An old answer without a key skips only the record that needs it: the
// account and everything else still convert.
std::optional<QStringList> requiredTexts(const QVariantMap &loginInfo, const QStringList &keys,
                                         const QString &what)
{
    QStringList values;
    QStringList missing;
    for (const QString &key : keys) {
        if (const auto value = loginText(loginInfo, key))
            values.append(*value);
        else
            missing.append(key);
    }
    if (!missing.isEmpty()) {
        warnMissing(missing, what);
        return std::nullopt;
    }
    return values;
}

void copyLoginAnswer(ServerCredential &credential, MusicServerType type,
                     const QVariantMap &loginInfo)
{
    switch (type) {
    case MusicServerType::audioStation:
        credential.cookies = loginText(loginInfo, u"cookies"_s);
        if (const auto did = requiredTexts(loginInfo, {u"deviceId"_s}, u"audioStationToken"_s))
            credential.audioStationToken = AudioStationToken{QString(), did->at(0)};
        break;
    case MusicServerType::emby:
    case MusicServerType::jellyfin:
        credential.token = loginText(loginInfo, u"Token"_s);
        credential.userId = loginText(loginInfo, u"UserId"_s);
        break;
    case MusicServerType::navidrome:
        if (const auto stu =
                requiredTexts(loginInfo, {u"s"_s, u"t"_s, u"u"_s}, u"navidromeToken"_s)) {
            NavidromeToken token;
            token.subsonicSalt = stu->at(0);
            token.subsonicToken = stu->at(1);
            token.username = stu->at(2);
            credential.navidromeToken = token;
        }
        break;
    case MusicServerType::subsonic:
    case MusicServerType::plex:
        break;
    }
}

// Every request path is appended to a line, so a line must end in "/".
QString asBaseUrl(const QString &host)
{
    return host.endsWith(u'/') ? host : host + u'/';
}

} // namespace

void migrateConfig0To1()
{
    if (AppSettings::configVersion() >= 1)
        return;
    logDebug(u"升级配置文件版本 0 -> 1"_s);
    // Raised before the conversion, so it runs at most once whatever follows.
    AppSettings::setConfigVersion(1);
    saveConfigVersion();

    const LibrarySettings &old = currentLibrarySettings();
    if (isBlank(old.mainHost))
        return;
    QStringList hosts{asBaseUrl(*old.mainHost)};
    if (!isBlank(old.bakHost))
        hosts.append(asBaseUrl(*old.bakHost));

    ServerCredential credential(old.username.value_or(QString()), old.password.value_or(QString()));
    credential.qcId = old.synoConnectId;
    if (!old.loginInfo.isEmpty())
        copyLoginAnswer(credential, old.apiType, old.loginInfo);

    AppSettings::musicServer().addServerConfig(
        ServerConfig::create(QList<ServerCredential>{credential}, hosts, old.apiType));
    saveMusicServerConfig();
}

void installConfigMigrations()
{
    configMigrations() = {migrateConfig0To1};
}
