/*
 * Runs keychain reads, writes and removals as coroutines over QtKeychain jobs. Each operation
 * starts a job, suspends until it finishes or the timeout passes, and then turns the job's error
 * into a result or a SecretStoreError. A missing entry is a normal outcome when reading or
 * removing, but not when writing.
 */
#include "keychainsecretstore.h"

#include <qt6keychain/keychain.h>

#include <QCoroSignal>

namespace {

// Waits for the job; a job that does not answer in time finishes (and deletes
// itself) later on its own.
QCoro::Task<> finish(QKeychain::Job *job, std::chrono::milliseconds timeout)
{
    // An empty result means the timeout passed first. The job is not cancelled, so a write or
    // removal reported as failed may still take effect later.
    const auto done = co_await qCoro(job, &QKeychain::Job::finished, timeout);
    if (!done)
        throw SecretStoreError("the secure store did not answer");
}

[[noreturn]] void throwJobError(const QKeychain::Job &job)
{
    throw SecretStoreError("secure store: " + job.errorString().toStdString());
}

} // namespace

KeychainSecretStore::KeychainSecretStore(QString service, std::chrono::milliseconds timeout)
    : m_service(std::move(service)), m_timeout(timeout)
{
}

QCoro::Task<std::optional<QByteArray>> KeychainSecretStore::read(QString key)
{
    auto *job = new QKeychain::ReadPasswordJob(m_service);
    job->setKey(key);
    // Jobs delete themselves after finishing, so the guard shows whether this one still exists
    // when the coroutine resumes. Its error and data must be read before any further suspension.
    QPointer<QKeychain::Job> guard(job);
    job->start();
    co_await finish(job, m_timeout);
    if (!guard)
        throw SecretStoreError("the secure store job ended early");
    // Must come before the general check, which would turn a missing key into an exception.
    if (job->error() == QKeychain::EntryNotFound)
        co_return std::nullopt;
    if (job->error() != QKeychain::NoError)
        throwJobError(*job);
    co_return job->binaryData();
}

QCoro::Task<> KeychainSecretStore::write(QString key, QByteArray value)
{
    auto *job = new QKeychain::WritePasswordJob(m_service);
    job->setKey(key);
    job->setBinaryData(value);
    QPointer<QKeychain::Job> guard(job);
    job->start();
    co_await finish(job, m_timeout);
    if (!guard)
        throw SecretStoreError("the secure store job ended early");
    if (job->error() != QKeychain::NoError)
        throwJobError(*job);
}

QCoro::Task<> KeychainSecretStore::remove(QString key)
{
    auto *job = new QKeychain::DeletePasswordJob(m_service);
    job->setKey(key);
    QPointer<QKeychain::Job> guard(job);
    job->start();
    co_await finish(job, m_timeout);
    if (!guard)
        throw SecretStoreError("the secure store job ended early");
    // EntryNotFound counts as success, so removing the same key twice does not throw.
    if (job->error() != QKeychain::NoError && job->error() != QKeychain::EntryNotFound)
        throwJobError(*job);
}
