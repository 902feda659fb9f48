#pragma once

// Shared by the settings store's two source files only.

#include "core/settingsgroups.h"

#include <QByteArray>
#include <QString>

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

// The preferences text alone, with the kept secrets.
void writeCustomApiText(const CustomApiSettings &settings);

QByteArray customApiSecretsJson(const CustomApiSettings &settings);
// Throws std::runtime_error on an unreadable entry.
void applyCustomApiSecrets(CustomApiSettings &settings, QByteArrayView entry);

} // namespace SettingsStorePrivate
