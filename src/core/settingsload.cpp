// The start-up load of the settings.

#include "appruntime.h"
#include "appsettings.h"
#include "clientdeviceinfo.h"
#include "clock.h"
#include "logging.h"
#include "playback/queuestate.h"
#include "secretvault.h"
#include "servers/musicserversettings.h"
#include "settingsstore.h"
#include "settingsstore_p.h"
#include "utils.h"

#include <QSettings>

using namespace Qt::StringLiterals;
using SettingsStorePrivate::keptSecrets;

namespace {

void logUnreadable(const QString &key, const std::exception &error)
{
    logError(u"读取设置失败，已改用默认值："_s + key + u"："_s + QString::fromUtf8(error.what()));
}

// A group that cannot be read gets its defaults: one bad text must not cost
// the user every other setting, nor the start of the app.
template <typename G> G loadGroup(const QString &key)
{
    try {
        if (auto group = readSetting(key, [](QByteArrayView t) { return settingsFromJson<G>(t); }))
            return *group;
    } catch (const std::exception &e) {
        logUnreadable(key, e);
    }
    return G();
}

// Copies the registry text aside before anything can overwrite it, so no
// configured server is lost to a text this version cannot read.
void backUpUnreadableRegistry()
{
    QSettings *prefs = preferences();
    if (!prefs)
        return;
    const QString backupKey =
        u"music_server_backup_"_s + appClock().now().toString(u"yyyyMMddHHmmss"_s);
    prefs->setValue(backupKey, prefs->value(u"music_server"_s));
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
                    keptSecrets().registry.insert(key, *old);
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

struct RegistryLoad {
    std::shared_ptr<MusicServerSettings> registry;
    bool resave = false;
};

QCoro::Task<RegistryLoad> loadRegistry(ClientDeviceInfo device)
{
    RegistryLoad load;
    MusicServerSettingsRead read;
    try {
        if (const auto text = readSettingText(u"music_server"_s))
            read = readMusicServerSettings(*text);
    } catch (const std::exception &e) {
        backUpUnreadableRegistry();
        logUnreadable(u"music_server"_s, e);
    }
    if (!read.settings) {
        load.registry = newRegistry(device);
        co_return load;
    }
    load.registry = std::shared_ptr<MusicServerSettings>(std::move(read.settings));
    co_await loadRegistrySecrets(load.registry, read.legacySecretItems);
    load.resave = !read.legacySecretItems.isEmpty() || read.heldPlexAccessTokens;
    co_return load;
}

// True when the custom-API text still held secrets of its own.
QCoro::Task<bool> loadCustomApiSecrets(CustomApiSettings *settings)
{
    const QString key = QString::fromLatin1(customApiSecretsKey());
    const QByteArray entry = SettingsStorePrivate::customApiSecretsJson(*settings);
    if (settings->authentication || settings->translationAppKey) {
        if (!co_await secretVault().write(key, entry))
            keptSecrets().customApi = SettingsStorePrivate::KeptSecrets::CustomApi{
                settings->authentication, settings->translationAppKey};
        co_return true;
    }
    const SecretVault::ReadResult read = co_await secretVault().read(key);
    if (read.status == SecretVault::ReadStatus::found) {
        try {
            SettingsStorePrivate::applyCustomApiSecrets(*settings, read.value);
        } catch (const std::exception &e) {
            logWarning(u"自定义接口密钥无法读取："_s + QString::fromUtf8(e.what()));
        }
    } else {
        secretVault().assumeStored(key, entry);
    }
    co_return false;
}

std::optional<QueueState> loadLastPlaylist()
{
    try {
        return readSetting(u"last_playlist"_s, queueStateFromJson);
    } catch (const std::exception &e) {
        logUnreadable(u"last_playlist"_s, e);
    }
    return std::nullopt;
}

} // namespace

QCoro::Task<> loadSettings()
{
    keptSecrets() = {};
    AppSettings::Groups groups;
    const ClientDeviceInfo device = readClientDeviceInfo();

    const RegistryLoad registry = co_await loadRegistry(device);
    groups.musicServer = registry.registry;
    groups.transform = loadGroup<TransformSettings>(u"transform_settings"_s);
    groups.playMode = loadGroup<PlayModeSettings>(u"play_mode_settings"_s);
    groups.sortType = loadGroup<SortTypeSettings>(u"sort_type_settings"_s);
    groups.library = loadGroup<LibrarySettings>(u"library_settings"_s);
    const bool libraryHeldSecrets =
        groups.library.password.has_value() || !groups.library.loginInfo.isEmpty();
    lastPlaylist() = loadLastPlaylist();
    groups.player = loadGroup<PlayerSettings>(u"player_settings"_s);
    groups.gesture = loadGroup<GestureSettings>(u"gesture_settings"_s);
    groups.customApi = loadGroup<CustomApiSettings>(u"custom_api"_s);
    const bool customApiHeldSecrets = co_await loadCustomApiSecrets(&groups.customApi);
    groups.customContent = loadGroup<CustomContentSettings>(u"custom_content_settings"_s);
    groups.theme = loadGroup<ThemeSettings>(u"theme_settings"_s);
    groups.dataFetch = loadGroup<DataFetchSettings>(u"data_fetch_settings"_s);
    groups.replayGain = loadGroup<ReplayGainSettings>(u"replay_gain_settings"_s);
    loadGroup<PermissionSettings>(u"permission_settings"_s);
    groups.display = loadGroup<DisplaySettings>(u"display_settings"_s);
    groups.windowFrame = loadGroup<WindowFrameSettings>(u"window_frame_settings"_s);
    AppSettings::setGroups(std::move(groups));

    // Old texts lose their secrets once the store has them (kept otherwise).
    if (registry.resave)
        SettingsStorePrivate::writeRegistryText(AppSettings::musicServer());
    if (customApiHeldSecrets)
        SettingsStorePrivate::writeCustomApiText(AppSettings::customApi());

    AppSettings::setConfigVersion(readConfigVersion());
    for (const auto &migration : configMigrations())
        migration();

    if (libraryHeldSecrets) {
        // The old password is needed until the migration has moved it into an
        // account whose secrets the secure store holds.
        bool safe = AppSettings::configVersion() >= 1;
        if (safe)
            safe = co_await SettingsStorePrivate::storeRegistrySecrets(
                SettingsStorePrivate::registrySecretEntries(AppSettings::musicServer()));
        keptSecrets().library = !safe;
        if (safe)
            saveLibrarySettings();
    }
}
