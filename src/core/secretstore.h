#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

#include <QCoroTask>

#include <optional>
#include <stdexcept>

// The secure store did not answer or refused the call.
struct SecretStoreError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The system's secure credential store: small secret entries by key.
// Implementations start their work before the first suspension, so calls
// made one after the other reach the store in that order.
class SecretStore {
public:
    virtual ~SecretStore() = default;
    // None when there is no entry. Throws SecretStoreError.
    virtual QCoro::Task<std::optional<QByteArray>> read(QString key) = 0;
    // Completes once the store confirmed the write. Throws SecretStoreError.
    virtual QCoro::Task<> write(QString key, QByteArray value) = 0;
    // A missing entry is no failure. Throws SecretStoreError.
    virtual QCoro::Task<> remove(QString key) = 0;
};

// Keeps the entries in memory: the backend of the tests, which can also play a
// store that does not answer.
class MemorySecretStore : public SecretStore {
public:
    QCoro::Task<std::optional<QByteArray>> read(QString key) override;
    QCoro::Task<> write(QString key, QByteArray value) override;
    QCoro::Task<> remove(QString key) override;

    void setAvailable(bool available) { m_available = available; }
    const QHash<QString, QByteArray> &entries() const { return m_entries; }
    QHash<QString, QByteArray> &entries() { return m_entries; }
    int writeCount() const { return m_writes; }

private:
    QHash<QString, QByteArray> m_entries;
    bool m_available = true;
    int m_writes = 0;
};
