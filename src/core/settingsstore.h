#pragma once

#include "core/appsettings.h"
#include "core/settingscodec.h"
#include "core/settingsgroups.h"

#include <QByteArray>
#include <QList>
#include <QSizeF>
#include <QString>
#include <QStringView>

#include <QCoroTask>

#include <exception>
#include <functional>
#include <optional>
#include <type_traits>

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

// Each group's key in the preferences store, written once for its load and its
// saver, and the record AppSettings holds it in.
template <typename G> struct StoredGroup;
template <> struct StoredGroup<TransformSettings> {
    static constexpr QStringView key = u"transform_settings";
    static TransformSettings &held() { return AppSettings::transform(); }
};
template <> struct StoredGroup<PlayModeSettings> {
    static constexpr QStringView key = u"play_mode_settings";
    static PlayModeSettings &held() { return AppSettings::playMode(); }
};
template <> struct StoredGroup<SortTypeSettings> {
    static constexpr QStringView key = u"sort_type_settings";
    static SortTypeSettings &held() { return AppSettings::sortType(); }
};
template <> struct StoredGroup<LibrarySettings> {
    static constexpr QStringView key = u"library_settings";
    static LibrarySettings &held() { return AppSettings::library(); }
};
template <> struct StoredGroup<PlayerSettings> {
    static constexpr QStringView key = u"player_settings";
    static PlayerSettings &held() { return AppSettings::player(); }
};
template <> struct StoredGroup<GestureSettings> {
    static constexpr QStringView key = u"gesture_settings";
    static GestureSettings &held() { return AppSettings::gesture(); }
};
template <> struct StoredGroup<CustomApiSettings> {
    static constexpr QStringView key = u"custom_api";
    static CustomApiSettings &held() { return AppSettings::customApi(); }
};
template <> struct StoredGroup<CustomContentSettings> {
    static constexpr QStringView key = u"custom_content_settings";
    static CustomContentSettings &held() { return AppSettings::customContent(); }
};
template <> struct StoredGroup<ThemeSettings> {
    static constexpr QStringView key = u"theme_settings";
    static ThemeSettings &held() { return AppSettings::theme(); }
};
template <> struct StoredGroup<DataFetchSettings> {
    static constexpr QStringView key = u"data_fetch_settings";
    static DataFetchSettings &held() { return AppSettings::dataFetch(); }
};
template <> struct StoredGroup<ReplayGainSettings> {
    static constexpr QStringView key = u"replay_gain_settings";
    static ReplayGainSettings &held() { return AppSettings::replayGain(); }
};
// Read and dropped: no part uses it.
template <> struct StoredGroup<PermissionSettings> {
    static constexpr QStringView key = u"permission_settings";
};
template <> struct StoredGroup<DisplaySettings> {
    static constexpr QStringView key = u"display_settings";
    static DisplaySettings &held() { return AppSettings::display(); }
};
template <> struct StoredGroup<WindowFrameSettings> {
    static constexpr QStringView key = u"window_frame_settings";
    static WindowFrameSettings &held() { return AppSettings::windowFrame(); }
};
template <typename G> QString settingsKey()
{
    return StoredGroup<G>::key.toString();
}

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
template <typename G> void changeSettings(const std::function<void(G &)> &change)
{
    change(StoredGroup<G>::held());
    if constexpr (std::is_same_v<G, LibrarySettings>)
        saveLibrarySettings();
    else if constexpr (std::is_same_v<G, CustomApiSettings>)
        saveCustomApiSettings();
    else
        saveSetting(settingsKey<G>(), StoredGroup<G>::held());
}

// Stores the main window's size; the main window runs it 500 ms after the last resize.
void saveWindowSize(QSizeF size);

const LibrarySettings &currentLibrarySettings();

// The secure-store key of the custom-API secrets.
inline const char *customApiSecretsKey()
{
    return "custom_api";
}

// Secret writes started by the savers that have not finished yet.
int pendingSecretWrites();
// Runs a saver's secret write; pendingSecretWrites() counts it until it ends.
QCoro::Task<> countSecretWrite(QCoro::Task<> write);
