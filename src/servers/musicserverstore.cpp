#include "musicserverstore.h"

#include "core/appruntime.h"
#include "core/appsettings.h"
#include "core/clock.h"
#include "core/logging.h"
#include "core/secretvault.h"
#include "core/settingsstore.h"
#include "core/tasks.h"
#include "core/utils.h"
#include "servers/clientdeviceinfo.h"
#include "servers/musicserversettings.h"

#include <QHash>
#include <QSettings>

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {

const QString kRegistryKey = u"music_server"_s;

std::shared_ptr<MusicServerSettings> g_registry;

// Secrets of registry texts written before the secure store was used, by
// secure-store key. They stay in the preferences text until the secure store
// has confirmed them, so a store that does not answer never costs the user a
// password.
QHash<QString, QByteArray> &keptSecrets()
{
    static QHash<QString, QByteArray> kept;
    return kept;
}

// The preferences text alone, with the kept secrets.
void writeRegistryText(const MusicServerSettings &registry)
{
    saveSetting(kRegistryKey, registry.toJson(keptSecrets()));
}

QList<std::pair<QString, QByteArray>> registrySecretEntries(const MusicServerSettings &registry)
{
    QList<std::pair<QString, QByteArray>> entries;
    for (const auto &server : registry.servers()) {
        for (const auto &credential : server->credentials())
            entries.append({credentialSecretsKey(server->id(), credential->username),
                            credentialSecretsToJson(credential->secrets())});
    }
    return entries;
}

// Writes every account's secrets of the registry (unchanged ones are skipped);
// true when the store holds all of them.
QCoro::Task<bool> storeRegistrySecrets(QList<std::pair<QString, QByteArray>> entries)
{
    bool all = true;
    for (const auto &[key, content] : entries) {
        if (co_await secretVault().write(key, content))
            keptSecrets().remove(key);
        else
            all = false;
    }
    co_return all;
}

QCoro::Task<> syncRegistrySecrets(QList<std::pair<QString, QByteArray>> entries)
{
    const qsizetype keptBefore = keptSecrets().size();
    co_await storeRegistrySecrets(std::move(entries));
    // Secrets the store has now confirmed can leave the preferences text.
    if (keptSecrets().size() != keptBefore && g_registry && AppSettings::isLoaded())
        writeRegistryText(*g_registry);
}

// Copies the registry text aside before anything can overwrite it, so no
// configured server is lost to a text this version cannot read.
void backUpUnreadableRegistry()
{
    QSettings *prefs = preferences();
    if (!prefs)
        return;
    const QString backupKey =
        kRegistryKey + u"_backup_"_s + appClock().now().toString(u"yyyyMMddHHmmss"_s);
    prefs->setValue(backupKey, prefs->value(kRegistryKey));
    prefs->sync();
    logError(u"音乐服务器配置无法读取，原文已备份到 "_s + backupKey);
}

std::shared_ptr<MusicServerSettings> newRegistry(const ClientDeviceInfo &device)
{
    return std::make_shared<MusicServerSettings>(randomString(24), u"Velloria"_s,
                                                 AppRuntime::packageInfo().version, device.device,
                                                 device.deviceName, device.osVersion);
}

QCoro::Task<> loadRegistrySecrets(std::shared_ptr<MusicServerSettings> registry,
                                  QHash<QString, QByteArray> legacy)
{
    for (const auto &server : registry->servers()) {
        for (const auto &credential : server->credentials()) {
            const QString key = credentialSecretsKey(server->id(), credential->username);
            const auto old = legacy.constFind(key);
            if (old != legacy.constEnd()) {
                const QByteArray entry = credentialSecretsToJson(credential->secrets());
                if (!co_await secretVault().write(key, entry))
                    keptSecrets().insert(key, *old);
                continue;
            }
            const SecretVault::ReadResult read = co_await secretVault().read(key);
            if (read.status == SecretVault::ReadStatus::found) {
                try {
                    credential->setSecrets(credentialSecretsFromJson(read.value));
                } catch (const std::exception &e) {
                    logWarning(u"账号凭据无法读取："_s + key + u"："_s +
                               QString::fromUtf8(e.what()));
                }
            } else {
                // Nothing known: memory starts empty, and that must not replace
                // an entry the store could not give us.
                secretVault().assumeStored(key, credentialSecretsToJson(credential->secrets()));
            }
        }
    }
}

QCoro::Task<> readRegistry()
{
    keptSecrets().clear();
    const ClientDeviceInfo device = readClientDeviceInfo();
    MusicServerSettingsRead read;
    try {
        if (const auto text = readSettingText(kRegistryKey))
            read = readMusicServerSettings(*text);
    } catch (const std::exception &e) {
        backUpUnreadableRegistry();
        logUnreadableSetting(kRegistryKey, e);
    }
    if (!read.settings) {
        g_registry = newRegistry(device);
        co_return;
    }
    auto registry = std::shared_ptr<MusicServerSettings>(std::move(read.settings));
    g_registry = registry;
    co_await loadRegistrySecrets(registry, read.legacySecretItems);
    // An old text loses its secrets once the store has them (kept otherwise).
    if (!read.legacySecretItems.isEmpty() || read.heldPlexAccessTokens)
        writeRegistryText(*registry);
}

QCoro::Task<bool> oldPasswordStored()
{
    co_return co_await storeRegistrySecrets(registrySecretEntries(AppSettings::musicServer()));
}

} // namespace

MusicServerSettings &AppSettings::musicServer()
{
    if (!AppSettings::isLoaded() || !g_registry)
        throw std::logic_error("settings read before they were loaded");
    return *g_registry;
}

void AppSettings::setMusicServer(std::shared_ptr<MusicServerSettings> registry)
{
    g_registry = std::move(registry);
}

void AppSettings::useFreshDefaultsForTests()
{
    AppSettings::setGroups({});
    setMusicServer(std::make_shared<MusicServerSettings>(
        u"test-device-id"_s, u"Velloria"_s, u"1.0.0"_s, QString(), QString(), QString()));
}

void installMusicServerLoad()
{
    SettingsLoadParts &parts = settingsLoadParts();
    parts.readRegistry = readRegistry;
    parts.oldPasswordStored = oldPasswordStored;
}

void saveMusicServerConfig()
{
    logDebug(u"保存音乐服务器配置"_s);
    const MusicServerSettings &registry = AppSettings::musicServer();
    writeRegistryText(registry);
    fireAndForget(countSecretWrite(syncRegistrySecrets(registrySecretEntries(registry))),
                  u"保存账号凭据失败："_s);
}

void saveMusicServerOnChange()
{
    saveMusicServerConfig();
}
