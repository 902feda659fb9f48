#include "settingsstore.h"

#include "appsettings.h"
#include "jsontext.h"
#include "logging.h"
#include "secretvault.h"
#include "servers/musicserversettings.h"
#include "settingsstore_p.h"
#include "tasks.h"

#include <QDir>
#include <QSettings>
#include <QStandardPaths>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

std::unique_ptr<QSettings> &store()
{
    static std::unique_ptr<QSettings> settings;
    return settings;
}

int g_pendingSecretWrites = 0;

struct PendingSecretWrite {
    PendingSecretWrite() { ++g_pendingSecretWrites; }
    ~PendingSecretWrite() { --g_pendingSecretWrites; }
    PendingSecretWrite(const PendingSecretWrite &) = delete;
    PendingSecretWrite &operator=(const PendingSecretWrite &) = delete;
};

void syncStore()
{
    // Written at once: the process may be ended at any moment after a change.
    store()->sync();
    if (store()->status() != QSettings::NoError)
        logWarning(u"偏好设置写入失败："_s + store()->fileName());
}

QCoro::Task<> syncRegistrySecrets(QList<std::pair<QString, QByteArray>> entries)
{
    const PendingSecretWrite pending;
    const qsizetype keptBefore = SettingsStorePrivate::keptSecrets().registry.size();
    co_await SettingsStorePrivate::storeRegistrySecrets(std::move(entries));
    // Secrets the store has now confirmed can leave the preferences text.
    if (SettingsStorePrivate::keptSecrets().registry.size() != keptBefore &&
        AppSettings::isLoaded())
        SettingsStorePrivate::writeRegistryText(AppSettings::musicServer());
}

QCoro::Task<> syncCustomApiSecrets(QByteArray entry)
{
    const PendingSecretWrite pending;
    const bool confirmed =
        co_await secretVault().write(QString::fromLatin1(customApiSecretsKey()), entry);
    auto &kept = SettingsStorePrivate::keptSecrets();
    if (confirmed && kept.customApi && AppSettings::isLoaded()) {
        kept.customApi.reset();
        SettingsStorePrivate::writeCustomApiText(AppSettings::customApi());
    }
}

} // namespace

namespace SettingsStorePrivate {

KeptSecrets &keptSecrets()
{
    static KeptSecrets kept;
    return kept;
}

void writeRegistryText(const MusicServerSettings &registry)
{
    saveSetting(u"music_server"_s, registry.toJson(keptSecrets().registry));
}

void writeCustomApiText(const CustomApiSettings &settings)
{
    const auto &kept = keptSecrets().customApi;
    if (!kept) {
        saveSetting(u"custom_api"_s, settingsToJson(settings));
        return;
    }
    CustomApiSettings withOldSecrets = settings;
    withOldSecrets.authentication = kept->authentication;
    withOldSecrets.translationAppKey = kept->translationAppKey;
    saveSetting(u"custom_api"_s, settingsToJson(withOldSecrets, {.includeReadOnlyKeys = true}));
}

QByteArray customApiSecretsJson(const CustomApiSettings &settings)
{
    return JsonText::dump(
        JsonText::Json{{"authentication", JsonText::textOrNull(settings.authentication)},
                       {"translationAppKey", JsonText::textOrNull(settings.translationAppKey)}});
}

void applyCustomApiSecrets(CustomApiSettings &settings, QByteArrayView entry)
{
    const JsonText::Json object = JsonText::parse(entry);
    JsonText::requireObject(object, "custom_api");
    settings.authentication = JsonText::optionalText(object, "authentication");
    settings.translationAppKey = JsonText::optionalText(object, "translationAppKey");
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

QCoro::Task<bool> storeRegistrySecrets(QList<std::pair<QString, QByteArray>> entries)
{
    bool all = true;
    for (const auto &[key, content] : entries) {
        if (co_await secretVault().write(key, content))
            keptSecrets().registry.remove(key);
        else
            all = false;
    }
    co_return all;
}

} // namespace SettingsStorePrivate

void openPreferences()
{
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    QDir().mkpath(dir);
    store() = std::make_unique<QSettings>(dir + u"/preferences.ini"_s, QSettings::IniFormat);
}

QSettings *preferences()
{
    return store().get();
}

void closePreferencesForTests()
{
    store().reset();
    SettingsStorePrivate::keptSecrets() = {};
}

void saveSetting(const QString &key, const QByteArray &jsonText)
{
    if (!store())
        return;
    store()->setValue(key, QString::fromUtf8(jsonText));
    syncStore();
}

std::optional<QByteArray> readSettingText(const QString &key)
{
    if (!store())
        return std::nullopt;
    const QVariant value = store()->value(key);
    if (!value.isValid())
        return std::nullopt;
    // An INI value with an unquoted comma (a hand-edited file) reads as a list.
    const QString text = value.metaType() == QMetaType::fromType<QStringList>()
                             ? value.toStringList().join(u',')
                             : value.toString();
    if (text.isEmpty())
        return std::nullopt;
    const QByteArray bytes = text.toUtf8();
    JsonText::Json json;
    try {
        json = JsonText::parse(bytes);
    } catch (const JsonText::ReadError &e) {
        throw SettingsCodec::Error(e.what());
    }
    if (json.is_null())
        return std::nullopt;
    if (!json.is_object())
        throw SettingsCodec::Error("not a JSON object");
    return bytes;
}

int readConfigVersion()
{
    if (!store())
        return 0;
    return store()->value(u"version"_s, 0).toInt();
}

void saveConfigVersion()
{
    if (!store())
        return;
    store()->setValue(u"version"_s, AppSettings::configVersion());
    syncStore();
}

QList<std::function<void()>> &configMigrations()
{
    static QList<std::function<void()>> migrations;
    return migrations;
}

void saveMusicServerConfig()
{
    logDebug(u"保存音乐服务器配置"_s);
    const MusicServerSettings &registry = AppSettings::musicServer();
    SettingsStorePrivate::writeRegistryText(registry);
    fireAndForget(syncRegistrySecrets(SettingsStorePrivate::registrySecretEntries(registry)),
                  u"保存账号凭据失败："_s);
}

void saveMusicServerOnChange()
{
    saveMusicServerConfig();
}

void saveTransformSettings()
{
    saveSetting(u"transform_settings"_s, AppSettings::transform());
}
void savePlayModeSettings()
{
    saveSetting(u"play_mode_settings"_s, AppSettings::playMode());
}
void saveSortTypeSettings()
{
    saveSetting(u"sort_type_settings"_s, AppSettings::sortType());
}
void saveLibrarySettings()
{
    // While the old password has no safe home yet, the text keeps it.
    saveSetting(
        u"library_settings"_s,
        settingsToJson(AppSettings::library(),
                       {.includeReadOnlyKeys = SettingsStorePrivate::keptSecrets().library}));
}
void savePlayerSettings()
{
    saveSetting(u"player_settings"_s, AppSettings::player());
}
void saveGestureSettings()
{
    saveSetting(u"gesture_settings"_s, AppSettings::gesture());
}
void saveCustomApiSettings()
{
    const CustomApiSettings &settings = AppSettings::customApi();
    SettingsStorePrivate::writeCustomApiText(settings);
    fireAndForget(syncCustomApiSecrets(SettingsStorePrivate::customApiSecretsJson(settings)),
                  u"保存自定义接口密钥失败："_s);
}
void saveCustomContentSettings()
{
    saveSetting(u"custom_content_settings"_s, AppSettings::customContent());
}
void saveThemeSettings()
{
    saveSetting(u"theme_settings"_s, AppSettings::theme());
}
void saveDataFetchSettings()
{
    saveSetting(u"data_fetch_settings"_s, AppSettings::dataFetch());
}
void saveReplayGainSettings()
{
    saveSetting(u"replay_gain_settings"_s, AppSettings::replayGain());
}
void saveDisplaySettings()
{
    saveSetting(u"display_settings"_s, AppSettings::display());
}
void saveWindowFrameSettings()
{
    saveSetting(u"window_frame_settings"_s, AppSettings::windowFrame());
}

void clearLastPlaylist()
{
    if (!store())
        return;
    store()->remove(u"last_playlist"_s);
    syncStore();
}

void saveWindowSize(QSizeF size)
{
    WindowFrameSettings &frame = AppSettings::windowFrame();
    frame.width = size.width();
    frame.height = size.height();
    saveWindowFrameSettings();
    logInfo(u"保存窗口大小：Size("_s + QString::number(size.width(), 'f', 1) + u", "_s +
            QString::number(size.height(), 'f', 1) + u')');
}

const LibrarySettings &currentLibrarySettings()
{
    return AppSettings::library();
}

int pendingSecretWrites()
{
    return g_pendingSecretWrites;
}
