/*
 * Keeps each settings group as JSON text under its own key in an INI file, while custom-API
 * secrets go separately to the secure store. The savers turn a group held in AppSettings into text
 * and pass it to saveSetting, which writes and syncs at once; readSettingText is the way back and
 * checks the text before a reader gets it. keptSecrets is shared with the load: while it holds old
 * secrets, the savers for the library and the custom API leave them in the text. openPreferences
 * has to run first, since reads before it find nothing and writes are dropped.
 */
#include "settingsstore.h"

#include "appsettings.h"
#include "jsontext.h"
#include "logging.h"
#include "secretvault.h"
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

const QString kVersionKey = u"version"_s;

void syncStore()
{
    // Written at once: the process may be ended at any moment after a change.
    store()->sync();
    // sync() returns nothing, so status() is where a failed write shows.
    if (store()->status() != QSettings::NoError)
        logWarning(u"偏好设置写入失败："_s + store()->fileName());
}

// Takes the entry by value, so the coroutine owns the bytes while it is suspended and the caller
// has returned.
QCoro::Task<> syncCustomApiSecrets(QByteArray entry)
{
    const PendingSecretWrite pending;
    const bool confirmed =
        co_await secretVault().write(QString::fromLatin1(customApiSecretsKey()), entry);
    auto &kept = SettingsStorePrivate::keptSecrets();
    // Old secrets leave the text only after a confirmed write. The reset comes before the rewrite
    // because writeCustomApiText looks at the same record and would put them back.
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

void writeCustomApiText(const CustomApiSettings &settings)
{
    const auto &kept = keptSecrets().customApi;
    if (!kept) {
        saveSetting(settingsKey<CustomApiSettings>(), settingsToJson(settings));
        return;
    }
    // Works on a copy: the group in AppSettings keeps its current secrets while the text gets the
    // old ones.
    CustomApiSettings withOldSecrets = settings;
    withOldSecrets.authentication = kept->authentication;
    withOldSecrets.translationAppKey = kept->translationAppKey;
    // Read-only keys are left out by default, so the old secrets need this option to reach the
    // text.
    saveSetting(settingsKey<CustomApiSettings>(),
                settingsToJson(withOldSecrets, {.includeReadOnlyKeys = true}));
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
    // Cleared too, so that the next test does not inherit secrets that belong to the closed store.
    SettingsStorePrivate::keptSecrets() = {};
}

void saveSetting(const QString &key, const QByteArray &jsonText)
{
    if (!store())
        return;
    store()->setValue(key, QString::fromUtf8(jsonText));
    syncStore();
}

void removeSetting(const QString &key)
{
    if (!store())
        return;
    store()->remove(key);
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
        // Rethrown as the one error type callers are promised for a bad text, whatever the parser
        // found.
        throw SettingsCodec::Error(e.what());
    }
    if (json.is_null())
        return std::nullopt;
    if (!json.is_object())
        throw SettingsCodec::Error("not a JSON object");
    // The parse above is only a check; the reader gets the original bytes and parses them itself.
    return bytes;
}

int readConfigVersion()
{
    if (!store())
        return 0;
    // A missing key counts as version 0, and so does a value that is no integer, since toInt()
    // then gives 0.
    return store()->value(kVersionKey, 0).toInt();
}

void saveConfigVersion()
{
    if (!store())
        return;
    store()->setValue(kVersionKey, AppSettings::configVersion());
    syncStore();
}

QList<std::function<void()>> &configMigrations()
{
    static QList<std::function<void()>> migrations;
    return migrations;
}

namespace {
// Not for the library or custom-API group: this path ignores keptSecrets, so a save would drop old
// secrets that the secure store has not confirmed.
template <typename G> void saveGroup()
{
    saveSetting(settingsKey<G>(), StoredGroup<G>::held());
}
} // namespace

void saveTransformSettings()
{
    saveGroup<TransformSettings>();
}
void savePlayModeSettings()
{
    saveGroup<PlayModeSettings>();
}
void saveSortTypeSettings()
{
    saveGroup<SortTypeSettings>();
}
void saveLibrarySettings()
{
    // While the old password has no safe home yet, the text keeps it.
    saveSetting(
        settingsKey<LibrarySettings>(),
        settingsToJson(AppSettings::library(),
                       {.includeReadOnlyKeys = SettingsStorePrivate::keptSecrets().library}));
}
void savePlayerSettings()
{
    saveGroup<PlayerSettings>();
}
void saveGestureSettings()
{
    saveGroup<GestureSettings>();
}
void saveCustomApiSettings()
{
    const CustomApiSettings &settings = AppSettings::customApi();
    // The text is written before the function returns; the secure-store write runs on, and its end
    // may bring a second text write that drops the old secrets.
    SettingsStorePrivate::writeCustomApiText(settings);
    fireAndForget(syncCustomApiSecrets(SettingsStorePrivate::customApiSecretsJson(settings)),
                  u"保存自定义接口密钥失败："_s);
}
void saveCustomContentSettings()
{
    saveGroup<CustomContentSettings>();
}
void saveThemeSettings()
{
    saveGroup<ThemeSettings>();
}
void saveDataFetchSettings()
{
    saveGroup<DataFetchSettings>();
}
void saveReplayGainSettings()
{
    saveGroup<ReplayGainSettings>();
}
void saveDisplaySettings()
{
    saveGroup<DisplaySettings>();
}
void saveWindowFrameSettings()
{
    saveGroup<WindowFrameSettings>();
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

SettingsLoadParts &settingsLoadParts()
{
    static SettingsLoadParts parts;
    return parts;
}

const LibrarySettings &currentLibrarySettings()
{
    return AppSettings::library();
}

int pendingSecretWrites()
{
    return g_pendingSecretWrites;
}

QCoro::Task<> countSecretWrite(QCoro::Task<> write)
{
    // Held until the awaited write ends, so the count falls even when the write throws.
    const PendingSecretWrite pending;
    co_await std::move(write);
}
