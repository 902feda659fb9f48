#pragma once

#include "secretstore.h"

#include <chrono>

// The system keychain through QtKeychain (the Secret Service on Linux). Every
// call is an asynchronous job; none blocks the UI loop.
class KeychainSecretStore : public SecretStore {
public:
    explicit KeychainSecretStore(QString service = QStringLiteral("velloria"),
                                 std::chrono::milliseconds timeout = std::chrono::seconds(10));

    QCoro::Task<std::optional<QByteArray>> read(QString key) override;
    QCoro::Task<> write(QString key, QByteArray value) override;
    QCoro::Task<> remove(QString key) override;

private:
    QString m_service;
    std::chrono::milliseconds m_timeout;
};
