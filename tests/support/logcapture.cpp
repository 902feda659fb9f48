/*
 * Runs the process-wide logger in a folder for one test and reads its file back. The readers all
 * go through text(), which flushes first, so each call sees the lines logged before it.
 */
#include "logcapture.h"

#include "core/clock.h"
#include "core/logging.h"

#include <QDir>
#include <QFile>
#include <QUuid>

using namespace Qt::StringLiterals;

LogCapture::LogCapture(const QString &appSupportDir)
{
    AppLog::resetForTests();
    m_base = appSupportDir;
    if (m_base.isEmpty()) {
        m_base =
            QDir::tempPath() + u"/velloria-log-"_s + QUuid::createUuid().toString(QUuid::Id128);
        // Only a folder made here is deleted at the end; one passed in by the caller stays.
        m_ownsBase = true;
    }
    AppLog::initLogger(m_base);
}

LogCapture::~LogCapture()
{
    // The logger is reset before its folder is removed from under it.
    AppLog::resetForTests();
    if (m_ownsBase)
        QDir(m_base).removeRecursively();
}

QString LogCapture::folder() const
{
    return AppLog::logDir();
}

QString LogCapture::text() const
{
    AppLog::flush();
    QFile file(AppLog::logFilePath(appClock().now().date()));
    // A file that cannot be opened, such as one not yet written, reads as empty text.
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

QStringList LogCapture::lines() const
{
    QStringList out = text().split(u'\n');
    // The final newline leaves an empty last piece: "a\nb\n" splits into "a", "b" and "", and the
    // "" is dropped. Empty text likewise gives no lines.
    if (!out.isEmpty() && out.last().isEmpty())
        out.removeLast();
    return out;
}

bool LogCapture::contains(const QString &needle) const
{
    return text().contains(needle);
}
