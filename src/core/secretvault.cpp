/*
 * Wraps a SecretStore in a cache of known contents and turns its SecretStoreError into a status or
 * false. read and assumeStored fill m_known, write compares against it to skip unchanged entries,
 * and remove clears the key. One vault serves the whole process, created on first use unless
 * setSecretStore installed one before.
 */
#include "secretvault.h"

#include "keychainsecretstore.h"
#include "logging.h"

using namespace Qt::StringLiterals;

namespace {
std::unique_ptr<SecretVault> &vaultHolder()
{
    static std::unique_ptr<SecretVault> vault;
    return vault;
}
} // namespace

SecretVault::SecretVault(std::unique_ptr<SecretStore> store) : m_store(std::move(store))
{
}

void SecretVault::noteUnavailable(const SecretStoreError &error)
{
    // Once per vault: a vault installed by setSecretStore starts unwarned.
    if (m_warned)
        return;
    m_warned = true;
    logWarning(u"安全存储不可用，账号密码等机密信息仅保存在本次运行的内存中："_s +
               QString::fromUtf8(error.what()));
}

QCoro::Task<SecretVault::ReadResult> SecretVault::read(QString key)
{
    try {
        const std::optional<QByteArray> value = co_await m_store->read(key);
        if (!value)
            co_return ReadResult{ReadStatus::missing, {}};
        // A later write of this same content now returns true without touching the store.
        m_known.insert(key, *value);
        co_return ReadResult{ReadStatus::found, *value};
    } catch (const SecretStoreError &error) {
        noteUnavailable(error);
    }
    co_return ReadResult{ReadStatus::unavailable, {}};
}

QCoro::Task<bool> SecretVault::write(QString key, QByteArray value)
{
    const auto known = m_known.constFind(key);
    if (known != m_known.constEnd() && *known == value)
        co_return true;
    // Recorded before the store answers, so a save right after this one does
    // not ask again for the same content.
    m_known.insert(key, value);
    try {
        co_await m_store->write(key, value);
        co_return true;
    } catch (const SecretStoreError &error) {
        noteUnavailable(error);
    }
    // Unconfirmed: the next save tries again, unless a newer content was asked for.
    if (m_known.value(key) == value)
        m_known.remove(key);
    co_return false;
}

QCoro::Task<bool> SecretVault::remove(QString key)
{
    // Forgotten before the store is asked, so writing the same content again is not skipped, even
    // when the removal fails.
    m_known.remove(key);
    try {
        co_await m_store->remove(key);
        co_return true;
    } catch (const SecretStoreError &error) {
        noteUnavailable(error);
    }
    co_return false;
}

void SecretVault::assumeStored(const QString &key, const QByteArray &value)
{
    m_known.insert(key, value);
}

SecretVault &secretVault()
{
    auto &vault = vaultHolder();
    // Created lazily, so a test that installs its store first creates no KeychainSecretStore.
    if (!vault)
        vault = std::make_unique<SecretVault>(std::make_unique<KeychainSecretStore>());
    return *vault;
}

void setSecretStore(std::unique_ptr<SecretStore> store)
{
    vaultHolder() = std::make_unique<SecretVault>(std::move(store));
}
