#pragma once

// Shared by the settings store's two source files only.

#include "core/appsettings.h"
#include "core/settingsgroups.h"

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <optional>

namespace SettingsStorePrivate {

// Secrets of texts written before the secure store was used. They stay in the
// preferences text until the secure store has confirmed them, so a store that
// does not answer never costs the user a password.
struct KeptSecrets {
    struct CustomApi {
        std::optional<QString> authentication;
        std::optional<QString> translationAppKey;
    };
    std::optional<CustomApi> customApi;
    // The old password and login answer of "library_settings".
    bool library = false;
};
KeptSecrets &keptSecrets();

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
template <typename G> QString keyOf()
{
    return StoredGroup<G>::key.toString();
}

// The preferences text alone, with the kept secrets.
void writeCustomApiText(const CustomApiSettings &settings);

QByteArray customApiSecretsJson(const CustomApiSettings &settings);
// Throws std::runtime_error on an unreadable entry.
void applyCustomApiSecrets(CustomApiSettings &settings, QByteArrayView entry);

} // namespace SettingsStorePrivate
