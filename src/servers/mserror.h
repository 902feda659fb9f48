#pragma once

#include "core/enums.h"

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <exception>
#include <optional>
#include <stdexcept>

// The code a failure kind carries unless its creator gives another one.
QString msExceptionCode(MSExceptionType type);
// The English text the login pages show for a failure kind.
QString msExceptionText(MSExceptionType type);

// A server-layer failure: what went wrong, in a form callers can branch on.
struct MSErrorInfo {
    MSExceptionType type = MSExceptionType::unknown;
    QString code;
    QVariant data; // whatever the creator attaches (a token, a server answer)

    MSErrorInfo() : code(msExceptionCode(MSExceptionType::unknown)) {}
    explicit MSErrorInfo(MSExceptionType t, std::optional<QString> c = std::nullopt,
                         QVariant d = QVariant())
        : type(t), code(c ? *c : msExceptionCode(t)), data(std::move(d))
    {
    }

    // "MSErrorInfo{type: MSExceptionType.notFound, code: SU_0004}"
    QString toString() const;
};

// A server failure raised without an HTTP exchange behind it (no account to
// sign in with, a server that lacks what the operation needs).
class MSError : public std::exception {
public:
    explicit MSError(MSErrorInfo info, std::optional<QString> message = std::nullopt);

    const MSErrorInfo &info() const { return m_info; }
    // The message when one was given, else the kind's text.
    QString message() const;
    const char *what() const noexcept override { return m_what.constData(); }

private:
    MSErrorInfo m_info;
    std::optional<QString> m_message;
    QByteArray m_what;
};

// An operation a server kind does not offer; raised before any request.
class UnsupportedOperationError : public std::runtime_error {
public:
    explicit UnsupportedOperationError(const QString &operation, MusicServerType kind);
};

// The MSErrorInfo a failure carries, from either MSError or the HTTP client's error.
std::optional<MSErrorInfo> msErrorInfoOf(const std::exception &error);
// The text a failure shows: its message when it has one, else what() (masked).
QString errorMessageOf(const std::exception &error);
