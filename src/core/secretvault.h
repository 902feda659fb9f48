#pragma once

#include "secretstore.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <QCoroTask>

#include <memory>
#include <optional>

// The app's door to the secure store. It writes an entry only when its content
// differs from what the store is known to hold (the registry is saved often),
// and it never fails its callers: when the store does not answer, the secrets
// stay in memory for this run and one warning is logged.
class SecretVault {
public:
    explicit SecretVault(std::unique_ptr<SecretStore> store);

    enum class ReadStatus { found, missing, unavailable };
    struct ReadResult {
        ReadStatus status = ReadStatus::missing;
        QByteArray value;
    };

    QCoro::Task<ReadResult> read(QString key);
    // True once the store holds this content (at once when it is known to).
    QCoro::Task<bool> write(QString key, QByteArray value);
    QCoro::Task<bool> remove(QString key);

    // Takes `value` as what the store holds under `key`, so an unchanged entry is
    // not written. Used for an entry that could not be read: memory then starts
    // from nothing, and that nothing must not overwrite the real entry.
    void assumeStored(const QString &key, const QByteArray &value);

    // True once any call found the store not answering.
    bool warnedUnavailable() const { return m_warned; }

    SecretStore &store() { return *m_store; }

private:
    void noteUnavailable(const SecretStoreError &error);

    std::unique_ptr<SecretStore> m_store;
    // What the store holds or was last asked to hold, by key.
    QHash<QString, QByteArray> m_known;
    bool m_warned = false;
};

// The process-wide vault; the system keychain unless one was installed.
SecretVault &secretVault();
// Installs the vault's backend (tests with a memory store); a new vault, so
// only while no call of the old one is pending.
void setSecretStore(std::unique_ptr<SecretStore> store);
