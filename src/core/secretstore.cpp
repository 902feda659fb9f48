/*
 * Answers reads, writes and removals from a hash in memory, and throws SecretStoreError from each
 * of them while the store is set unavailable.
 */
#include "secretstore.h"

QCoro::Task<std::optional<QByteArray>> MemorySecretStore::read(QString key)
{
    if (!m_available)
        throw SecretStoreError("no secure store");
    const auto it = m_entries.constFind(key);
    if (it == m_entries.constEnd())
        co_return std::nullopt;
    co_return *it;
}

QCoro::Task<> MemorySecretStore::write(QString key, QByteArray value)
{
    if (!m_available)
        throw SecretStoreError("no secure store");
    // Counts accepted writes, even of unchanged content; refused ones throw before this.
    ++m_writes;
    m_entries.insert(key, value);
    co_return;
}

QCoro::Task<> MemorySecretStore::remove(QString key)
{
    if (!m_available)
        throw SecretStoreError("no secure store");
    m_entries.remove(key);
    co_return;
}
