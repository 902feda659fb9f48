#pragma once

#include "core/settingscodec.h"
#include "core/settingsgroups.h"

#include <QByteArray>
#include <QList>
#include <QSizeF>
#include <QString>

#include <QCoroTask>

#include <exception>
#include <functional>
#include <optional>

class QSettings;

// The preferences store: every settings group as one JSON text under its key,
// and the configuration version as an integer. Secrets never go here; they
// live in the secure store (secretvault.h).

// Opens the store (an INI file in the XDG config folder); start-up step 3.
void openPreferences();
// None until opened.
QSettings *preferences();
// Closes the store again (tests).
void closePreferencesForTests();

// Stores the text under the key; nothing while the store is not open.
void saveSetting(const QString &key, const QByteArray &jsonText);
template <typename G> void saveSetting(const QString &key, const G &group)
{
    saveSetting(key, settingsToJson(group));
}

// Removes the key; nothing while the store is not open.
void removeSetting(const QString &key);

// The JSON text under the key; none when the store is not open, the key is
// missing, the text is empty or the JSON null. Throws SettingsCodec::Error on
// a text that is not JSON or holds no object.
std::optional<QByteArray> readSettingText(const QString &key);
template <typename Reader>
auto readSetting(const QString &key, Reader reader)
    -> std::optional<decltype(reader(QByteArrayView()))>
{
    const std::optional<QByteArray> text = readSettingText(key);
    if (!text)
        return std::nullopt;
    return reader(*text);
}

int readConfigVersion();
void saveConfigVersion();

// The migrations run at the end of the load, in order, each to its end.
QList<std::function<void()>> &configMigrations();

// The parts of the load that the floors above hold, installed by them before
// the load (start-up does, and so does every test that loads): the server
// registry ("music_server") is read first of all, the saved queue
// ("last_playlist") after "library_settings". `oldPasswordStored` runs after the
// migrations while "library_settings" still holds the password of a version-0
// configuration: true once an account whose secrets the secure store holds has
// taken it over. A part not installed is skipped (the old password then stays).
struct SettingsLoadParts {
    std::function<QCoro::Task<>()> readRegistry;
    std::function<void()> readLastPlaylist;
    std::function<QCoro::Task<bool>()> oldPasswordStored;
};
SettingsLoadParts &settingsLoadParts();

// The start-up load of every group, the parts above and the version. A group
// that cannot be read gets its defaults and the failure is logged with its key.
QCoro::Task<> loadSettings();
// Logs that the text under `key` could not be read and its defaults are used.
void logUnreadableSetting(const QString &key, const std::exception &error);

// The savers: each stores the whole group held in AppSettings.
void saveTransformSettings();
void savePlayModeSettings();
void saveSortTypeSettings();
void saveLibrarySettings();
void savePlayerSettings();
void saveGestureSettings();
void saveCustomApiSettings();
void saveCustomContentSettings();
void saveThemeSettings();
void saveDataFetchSettings();
void saveReplayGainSettings();
void saveDisplaySettings();
void saveWindowFrameSettings();

// Changes a group held in AppSettings and saves it with the group's saver, in
// one call, so that no change is left unsaved: changeSettings<DataFetchSettings>(...).
template <typename G> void changeSettings(const std::function<void(G &)> &change);

// Stores the main window's size; the main window runs it 500 ms after the last resize.
void saveWindowSize(QSizeF size);

const LibrarySettings &currentLibrarySettings();

// The secure-store key of the custom-API secrets.
inline const char *customApiSecretsKey()
{
    return "custom_api";
}

// Secret writes started by the savers that have not finished yet; a saver's
// write counts while it holds a PendingSecretWrite.
int pendingSecretWrites();
class PendingSecretWrite {
public:
    PendingSecretWrite();
    ~PendingSecretWrite();
    PendingSecretWrite(const PendingSecretWrite &) = delete;
    PendingSecretWrite &operator=(const PendingSecretWrite &) = delete;
};
