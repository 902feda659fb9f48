#pragma once

// Shared by the settings store's two source files only.

#include "core/settingsgroups.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <QCoroTask>

#include <optional>

class MusicServerSettings;

namespace SettingsStorePrivate {

// Secrets of texts written before the secure store was used. They stay in the
// preferences text until the secure store has confirmed them, so a store that
// does not answer never costs the user a password.
struct KeptSecrets {
    // Secure-store key of an account -> its raw secret items of the old text.
    QHash<QString, QByteArray> registry;
    struct CustomApi {
        std::optional<QString> authentication;
        std::optional<QString> translationAppKey;
    };
    std::optional<CustomApi> customApi;
    // The old password and login answer of "library_settings".
    bool library = false;
};
KeptSecrets &keptSecrets();

// The preferences texts alone, with the kept secrets.
void writeRegistryText(const MusicServerSettings &registry);
void writeCustomApiText(const CustomApiSettings &settings);

QByteArray customApiSecretsJson(const CustomApiSettings &settings);
// Throws std::runtime_error on an unreadable entry.
void applyCustomApiSecrets(CustomApiSettings &settings, QByteArrayView entry);

// Writes every account's secrets of the registry (unchanged ones are skipped);
// true when the store holds all of them.
QCoro::Task<bool> storeRegistrySecrets(QList<std::pair<QString, QByteArray>> entries);
QList<std::pair<QString, QByteArray>> registrySecretEntries(const MusicServerSettings &registry);

} // namespace SettingsStorePrivate
