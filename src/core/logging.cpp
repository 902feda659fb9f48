/*
 * Formats log calls into lines and appends them to one file per day. An entry is timed and
 * formatted on the calling thread, queued in the shared LogState, and written later by drain on
 * the application's event loop, or at once when there is no application object. Callers therefore
 * need not wait for the disk, and one posted drain empties whatever has been queued by then.
 * initLogger has to succeed first, since entries are dropped before it. Qt's own messages take the
 * same path once routeQtMessages has installed the handler.
 */
#include "logging.h"

#include "clock.h"
#include "masking.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QStandardPaths>

#include <nlohmann/json.hpp>

#include <cstdio>
#include <deque>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {

struct LevelInfo {
    QString label;
    QString symbol;
};

LevelInfo levelInfo(LogLevel level)
{
    switch (level) {
    case LogLevel::trace:
        return {u"TRACE"_s, QString()};
    case LogLevel::debug:
        return {u"DEBUG"_s, QString::fromUtf8("\xF0\x9F\x90\x9B")};
    case LogLevel::info:
        return {u"INFO"_s, QString::fromUtf8("\xF0\x9F\x92\xA1")};
    case LogLevel::warning:
        return {u"WARNING"_s, QString::fromUtf8("\xE2\x9A\xA0\xEF\xB8\x8F")};
    case LogLevel::error:
        return {u"ERROR"_s, QString::fromUtf8("\xE2\x9B\x94")};
    }
    // Reached only with a value outside the enum; the entry then gets a blank label and no symbol.
    return {};
}

// Recurses, so nested maps and lists keep their structure. Types without a case here, such as
// dates, fall back to their string form, and to the type's name when they have none.
nlohmann::ordered_json toJson(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::UnknownType:
    case QMetaType::Nullptr:
        return nullptr;
    case QMetaType::Bool:
        return value.toBool();
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Short:
        return value.toLongLong();
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::UShort:
        return value.toULongLong();
    case QMetaType::Double:
    case QMetaType::Float:
        return value.toDouble();
    case QMetaType::QString:
        return value.toString().toStdString();
    default:
        break;
    }
    if (value.canConvert<QVariantMap>() &&
        (value.typeId() == QMetaType::QVariantMap || value.typeId() == QMetaType::QVariantHash)) {
        auto object = nlohmann::ordered_json::object();
        // toMap sorts by key and ordered_json keeps insertion order, so even a hash comes out in a
        // stable order.
        const QVariantMap map = value.toMap();
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            object[it.key().toStdString()] = toJson(it.value());
        return object;
    }
    if (value.typeId() == QMetaType::QVariantList || value.typeId() == QMetaType::QStringList) {
        auto array = nlohmann::ordered_json::array();
        for (const QVariant &item : value.toList())
            array.push_back(toJson(item));
        return array;
    }
    if (value.canConvert<QString>())
        return value.toString().toStdString();
    return QString::fromLatin1(value.typeName()).toStdString();
}

QString indentedJson(const QVariant &value)
{
    // ASCII escaping is off, so Chinese text stays readable. The replace handler substitutes
    // invalid UTF-8, where the default one would throw out of a log call.
    return QString::fromStdString(
        toJson(value).dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
}

struct LogState {
    QMutex mutex;
    QString folder;
    bool ready = false;
    qint64 startMicros = 0;
    // One element holds the lines of one entry. Pushing and popping happen under the mutex, as do
    // changes to drainScheduled.
    std::deque<QStringList> pending;
    // True from the entry that asks for a drain until drain finds the queue empty; entries queued
    // in between rely on that drain.
    bool drainScheduled = false;
    bool appendFailureReported = false;
    bool earlyCallReported = false;
};

LogState &state()
{
    static LogState s;
    return s;
}

QString twoDigits(qint64 v)
{
    return QString::number(v).rightJustified(2, u'0');
}

void appendBatch(const QStringList &lines)
{
    LogState &s = state();
    // The date is that of the write, so an entry queued just before midnight can land in the next
    // day's file. Working out the path for each batch is what switches files daily.
    const QString path = AppLog::logFilePath(appClock().now().date());
    QFile file(path);
    const QByteArray bytes = (lines.join(u'\n') + u'\n').toUtf8();
    // The owner's alone whatever the umask: a tool that links this without
    // the app's start-up writes the same log.
    bool ok = file.open(QIODevice::WriteOnly | QIODevice::Append,
                        QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    ok = ok && file.write(bytes) == bytes.size();
    // QFile buffers writes, so a full disk may show only when the buffer is flushed.
    if (ok)
        ok = file.flush();
    if (!ok && !s.appendFailureReported) {
        // Reported once: a full disk would otherwise flood standard error.
        s.appendFailureReported = true;
        std::fprintf(stderr, "velloria: cannot append to log file %s: %s\n", qPrintable(path),
                     qPrintable(file.errorString()));
    }
}

void drain()
{
    LogState &s = state();
    for (;;) {
        QStringList batch;
        {
            // Held only while one batch is taken. appendBatch runs unlocked, so a Qt warning
            // raised during the file access can be queued without deadlocking on this
            // non-recursive mutex.
            QMutexLocker lock(&s.mutex);
            if (s.pending.empty()) {
                // Cleared under the same lock as the emptiness check: an entry pushed afterwards
                // sees false and schedules a new drain instead of being stranded.
                s.drainScheduled = false;
                return;
            }
            batch = std::move(s.pending.front());
            s.pending.pop_front();
        }
        appendBatch(batch);
    }
}

void qtMessageHandler(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    // AppLog::write would drop the message at this stage, so it goes to standard error instead.
    if (!AppLog::isReady()) {
        std::fprintf(stderr, "%s\n", qPrintable(message));
        return;
    }
    switch (type) {
    case QtDebugMsg:
        AppLog::write(LogLevel::debug, message);
        break;
    case QtInfoMsg:
        AppLog::write(LogLevel::info, message);
        break;
    case QtWarningMsg:
        AppLog::write(LogLevel::warning, message);
        break;
    case QtCriticalMsg:
        AppLog::write(LogLevel::error, message);
        break;
    case QtFatalMsg:
        AppLog::write(LogLevel::error, message);
        // Qt normally aborts once the handler returns from a fatal message, so a drain left to the
        // event loop would not run.
        AppLog::flush();
        break;
    }
}

} // namespace

LogMessage::LogMessage(const QStringList &list) : m_text(indentedJson(QVariant(list)))
{
}
LogMessage::LogMessage(const QVariantList &list) : m_text(indentedJson(QVariant(list)))
{
}
LogMessage::LogMessage(const QVariantMap &map) : m_text(indentedJson(QVariant(map)))
{
}
LogMessage::LogMessage(const QVariant &value)
{
    const int id = value.typeId();
    if (id == QMetaType::QVariantMap || id == QMetaType::QVariantHash ||
        id == QMetaType::QVariantList || id == QMetaType::QStringList)
        m_text = indentedJson(value);
    else
        m_text = value.toString();
}
LogMessage::LogMessage(const std::exception &error) : m_text(QString::fromUtf8(error.what()))
{
}

// This and the next four functions only fix the level. The argument has already become text by
// implicit conversion, so that cost is paid even for an entry that is dropped.
void logError(const LogMessage &message)
{
    AppLog::write(LogLevel::error, message.text());
}
void logWarning(const LogMessage &message)
{
    AppLog::write(LogLevel::warning, message.text());
}
void logInfo(const LogMessage &message)
{
    AppLog::write(LogLevel::info, message.text());
}
void logDebug(const LogMessage &message)
{
    AppLog::write(LogLevel::debug, message.text());
}
void logTrace(const LogMessage &message)
{
    AppLog::write(LogLevel::trace, message.text());
}

void AppLog::initLogger()
{
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    // An empty path would make QDir use the working directory and put the logs there.
    if (dir.isEmpty())
        throw std::runtime_error("no application-support directory");
    initLogger(dir);
}

void AppLog::initLogger(const QString &appSupportDir)
{
    LogState &s = state();
    // The folder is recorded only after mkpath succeeds, so a failed attempt leaves both
    // conditions false and can be repeated.
    if (s.ready || !s.folder.isEmpty())
        throw std::runtime_error("the logger is already initialised");
    const QString folder = QDir(appSupportDir).filePath(u"vo_caches/logs"_s);
    if (!QDir().mkpath(folder))
        throw std::runtime_error("cannot create the log folder " + folder.toStdString());
    s.folder = folder;

    // Only our own daily files: the folder may hold anything a user put there,
    // and a link must never lead the walk outside it.
    QStringList notDeleted;
    const QDateTime now = appClock().now();
    const QFileInfoList entries = QDir(folder).entryInfoList(
        {u"velloria-*.log"_s}, QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo &entry : entries) {
        if (entry.isSymLink() || !entry.isFile())
            continue;
        const qint64 ageMicros = entry.lastModified().msecsTo(now) * 1000;
        // Whole days, rounded down: a file last modified 7 days and 23 hours ago gives 7 and
        // stays, one of 8 days goes. The modification time decides, not the date in the name.
        const qint64 days = ageMicros / 86'400'000'000LL;
        if (days > 7 && !QFile::remove(entry.absoluteFilePath()))
            notDeleted << entry.fileName();
    }

    s.startMicros = appClock().steadyMicros();
    s.ready = true;
    // Reported only now because write discards entries until ready is set.
    for (const QString &name : notDeleted)
        logWarning(u"删除旧日志文件失败："_s + name);
}

bool AppLog::isReady()
{
    return state().ready;
}

QString AppLog::logDir()
{
    return state().folder;
}

// 5 March 2024 gives "velloria-2024-03-05.log". latestLogFile matches this form and takes the
// greatest name as the newest, so the fixed-width, year-first date has to stay.
QString AppLog::logFilePath(const QDate &date)
{
    return QDir(state().folder)
        .filePath(u"velloria-"_s + date.toString(u"yyyy-MM-dd"_s) + u".log"_s);
}

QStringList AppLog::formatEntry(LogLevel level, const QString &message, const QDateTime &time,
                                qint64 elapsedMicros)
{
    const LevelInfo info = levelInfo(level);
    // Seven is the length of "WARNING", the longest label, so the text after it lines up across
    // levels.
    const QString prefix = info.label.leftJustified(7, u' ') + u' ';
    // 3,723,000,045 microseconds are 3723 seconds and 45 left over, shown as 1:02:03.000045. Hours
    // are not padded and do not wrap into days.
    const qint64 micros = elapsedMicros % 1'000'000;
    const qint64 totalSeconds = elapsedMicros / 1'000'000;
    const QString elapsed =
        QString::number(totalSeconds / 3600) + u':' + twoDigits((totalSeconds / 60) % 60) + u':' +
        twoDigits(totalSeconds % 60) + u'.' + QString::number(micros).rightJustified(6, u'0');
    QStringList lines;
    lines << prefix + time.time().toString(u"HH:mm:ss.zzz"_s) + u" (+"_s + elapsed + u')';
    const QString symbol = info.symbol.isEmpty() ? QString() : info.symbol + u' ';
    // Each line repeats the prefix and symbol. An empty message still splits into one empty part,
    // so an entry has at least two lines.
    for (const QString &line : message.split(u'\n'))
        lines << prefix + symbol + line;
    return lines;
}

void AppLog::write(LogLevel level, const QString &message)
{
    LogState &s = state();
    if (!s.ready) {
        // Defined behaviour for a call that comes too early: it is dropped, and
        // said once on standard error, but never takes the process down.
        if (!s.earlyCallReported) {
            s.earlyCallReported = true;
            std::fprintf(stderr, "velloria: log call before initLogger dropped: %s\n",
                         qPrintable(message.section(u'\n', 0, 0)));
        }
        return;
    }
    // The time is read here rather than in drain, so the wait in the queue does not distort it.
    QStringList lines =
        formatEntry(level, message, appClock().now(), appClock().steadyMicros() - s.startMicros);
    bool schedule = false;
    {
        QMutexLocker lock(&s.mutex);
        s.pending.push_back(std::move(lines));
        if (!s.drainScheduled) {
            s.drainScheduled = true;
            schedule = true;
        }
    }
    // Outside the lock on purpose: without an application object drain runs right here and locks
    // the same mutex.
    if (schedule) {
        if (QCoreApplication *app = QCoreApplication::instance())
            QMetaObject::invokeMethod(app, &drain, Qt::QueuedConnection);
        else
            drain();
    }
}

// Writes on the calling thread. A drain posted earlier may then find nothing to write and merely
// clear the flag.
void AppLog::flush()
{
    drain();
}

// May come before initLogger, since the handler falls back to standard error until the log is
// ready.
void AppLog::routeQtMessages()
{
    qInstallMessageHandler(qtMessageHandler);
}

void AppLog::resetForTests()
{
    // Must precede the lock, which drain takes itself, and the clearing of folder, which
    // appendBatch needs for its path.
    flush();
    LogState &s = state();
    QMutexLocker lock(&s.mutex);
    s.folder.clear();
    s.ready = false;
    s.pending.clear();
    s.drainScheduled = false;
    s.appendFailureReported = false;
    s.earlyCallReported = false;
}

void printToConsole(const QString &line)
{
    const QByteArray bytes = maskSecrets(line).toUtf8() + '\n';
    // Written by length, not as a format string, so percent signs in the line stay literal.
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fflush(stdout);
}
