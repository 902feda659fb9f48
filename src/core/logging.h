#pragma once

#include <QString>
#include <QStringBuilder>
#include <QStringList>
#include <QVariant>

#include <exception>

enum class LogLevel { trace, debug, info, warning, error };

// What a log call accepts: text, or a map or list that is written as indented JSON.
class LogMessage {
public:
    LogMessage(const QString &text) : m_text(text) {}
    LogMessage(const char16_t *text) : m_text(QString::fromUtf16(text)) {}
    template <typename A, typename B> LogMessage(const QStringBuilder<A, B> &text) : m_text(text) {}
    LogMessage(const QStringList &list);
    LogMessage(const QVariantList &list);
    LogMessage(const QVariantMap &map);
    LogMessage(const QVariant &value);
    LogMessage(const std::exception &error);

    const QString &text() const { return m_text; }

private:
    QString m_text;
};

void logError(const LogMessage &message);
void logWarning(const LogMessage &message);
void logInfo(const LogMessage &message);
void logDebug(const LogMessage &message);
void logTrace(const LogMessage &message);

// One line on standard output, for the diagnostics that stay out of the log
// file. Secrets are masked first: the console may end up in a bug report.
void printToConsole(const QString &line);

// The process-wide daily log. All members are static: there is one log per process.
class AppLog {
public:
    // Prepares "vo_caches/logs" under the application-support directory, removes
    // old files and creates the logger. Throws std::runtime_error when the folder
    // cannot be made or the logger exists already.
    static void initLogger();
    // Same, with an explicit application-support directory.
    static void initLogger(const QString &appSupportDir);

    static bool isReady();
    static QString logDir();
    static QString logFilePath(const QDate &date);

    // Formats one entry; also used by the tests that check the exact line form.
    static QStringList formatEntry(LogLevel level, const QString &message, const QDateTime &time,
                                   qint64 elapsedMicros);
    static void write(LogLevel level, const QString &message);

    // Writes every pending batch now (at quit, before a fatal abort, in tests).
    static void flush();

    // Sends Qt's own messages (qWarning, QML warnings) into the log.
    static void routeQtMessages();

    // Forgets the logger so a test can start over. Never used by the app.
    static void resetForTests();
};
