// The start-up load of the settings.

#include "appsettings.h"
#include "logging.h"
#include "secretvault.h"
#include "settingsstore.h"
#include "settingsstore_p.h"

using namespace Qt::StringLiterals;
using SettingsStorePrivate::keptSecrets;

namespace {

// A group that cannot be read gets its defaults: one bad text must not cost
// the user every other setting, nor the start of the app.
template <typename G> G loadGroup()
{
    const QString key = settingsKey<G>();
    try {
        if (auto group = readSetting(key, [](QByteArrayView t) { return settingsFromJson<G>(t); }))
            return *group;
    } catch (const std::exception &e) {
        logUnreadableSetting(key, e);
    }
    return G();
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

} // namespace

void logUnreadableSetting(const QString &key, const std::exception &error)
{
    logError(u"读取设置失败，已改用默认值："_s + key + u"："_s + QString::fromUtf8(error.what()));
}

QCoro::Task<> loadSettings()
{
    keptSecrets() = {};
    AppSettings::Groups groups;
    const SettingsLoadParts &parts = settingsLoadParts();

    if (parts.readRegistry)
        co_await parts.readRegistry();
    groups.transform = loadGroup<TransformSettings>();
    groups.playMode = loadGroup<PlayModeSettings>();
    groups.sortType = loadGroup<SortTypeSettings>();
    groups.library = loadGroup<LibrarySettings>();
    const bool libraryHeldSecrets =
        groups.library.password.has_value() || !groups.library.loginInfo.isEmpty();
    if (parts.readLastPlaylist)
        parts.readLastPlaylist();
    groups.player = loadGroup<PlayerSettings>();
    groups.gesture = loadGroup<GestureSettings>();
    groups.customApi = loadGroup<CustomApiSettings>();
    const bool customApiHeldSecrets = co_await loadCustomApiSecrets(&groups.customApi);
    groups.customContent = loadGroup<CustomContentSettings>();
    groups.theme = loadGroup<ThemeSettings>();
    groups.dataFetch = loadGroup<DataFetchSettings>();
    groups.replayGain = loadGroup<ReplayGainSettings>();
    loadGroup<PermissionSettings>();
    groups.display = loadGroup<DisplaySettings>();
    groups.windowFrame = loadGroup<WindowFrameSettings>();
    AppSettings::setGroups(std::move(groups));

    // Old texts lose their secrets once the store has them (kept otherwise).
    if (customApiHeldSecrets)
        SettingsStorePrivate::writeCustomApiText(AppSettings::customApi());

    AppSettings::setConfigVersion(readConfigVersion());
    for (const auto &migration : configMigrations())
        migration();

    if (libraryHeldSecrets) {
        // The old password is needed until the migration has moved it into an
        // account whose secrets the secure store holds.
        bool safe = AppSettings::configVersion() >= 1 && parts.oldPasswordStored;
        if (safe)
            safe = co_await parts.oldPasswordStored();
        keptSecrets().library = !safe;
        if (safe)
            saveLibrarySettings();
    }
}
