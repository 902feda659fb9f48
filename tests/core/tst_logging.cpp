/*
 * Tests the log from the text of an entry to the files on disk. An entry is a header line with the
 * time and the elapsed time, followed by the message lines, each led by the padded level name.
 * LogCapture sets up the logger for a test, in a given base folder where files matter, and returns
 * the lines written. Starting the logger also clears out old log files, so the retention tests
 * prepare the folder before they create the capture. Logger and clock are global and are reset
 * after each test.
 */
#include "core/clock.h"
#include "core/logging.h"
#include "logcapture.h"
#include "testenvironment.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cstdio>
#include <unistd.h>

using namespace Qt::StringLiterals;

class TestLogging : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The clock goes first because a test may have installed a local ManualClock that no longer
    // exists. The logger is reset because a second initialisation throws.
    void cleanup()
    {
        setAppClock(nullptr);
        AppLog::resetForTests();
    }

    void entryLinesByLevel_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QStringList>("expected");
        // The elapsed time passed below is 1'000'250 microseconds, that is 1 second and 250
        // microseconds.
        const QString t = u"12:34:56.789 (+0:00:01.000250)"_s;
        // Each line of the message gets its own level and symbol, while the header with the time
        // appears once.
        QTest::newRow("info, two lines")
            << int(LogLevel::info) << u"第一行\nsecond"_s
            << QStringList{u"INFO    "_s + t, u"INFO    💡 第一行"_s, u"INFO    💡 second"_s};
        QTest::newRow("trace has no symbol") << int(LogLevel::trace) << u"plain"_s
                                             << QStringList{u"TRACE   "_s + t, u"TRACE   plain"_s};
        // The symbol is spelled as two code points because the second, a variation selector,
        // cannot be seen in the source.
        QTest::newRow("warning") << int(LogLevel::warning) << u"careful"_s
                                 << QStringList{u"WARNING "_s + t, u"WARNING "_s + QChar(0x26A0) +
                                                                       QChar(0xFE0F) +
                                                                       u" careful"_s};
        QTest::newRow("debug") << int(LogLevel::debug) << u"d"_s
                               << QStringList{u"DEBUG   "_s + t, u"DEBUG   🐛 d"_s};
        QTest::newRow("error") << int(LogLevel::error) << u"e"_s
                               << QStringList{u"ERROR   "_s + t, u"ERROR   ⛔ e"_s};
    }

    void entryLinesByLevel()
    {
        QFETCH(int, level);
        QFETCH(QString, message);
        QFETCH(QStringList, expected);
        const QDateTime time(QDate(2026, 1, 2), QTime(12, 34, 56, 789));
        QCOMPARE(AppLog::formatEntry(LogLevel(level), message, time, 1'000'250), expected);
    }

    void warningSymbolBytes()
    {
        LogCapture log;
        logWarning(u"w"_s);
        const QByteArray second = log.lines().value(1).toUtf8();
        QCOMPARE(second, QByteArray("WARNING \xE2\x9A\xA0\xEF\xB8\x8F w"));
    }

    void elapsedHoursAreNotPadded()
    {
        // 12 h, 3 min and 4 s are 43,384 seconds; in microseconds, plus 5, they print as
        // 12:03:04.000005. Hours take only the digits they need, while minutes and seconds are
        // padded to two.
        const QStringList lines =
            AppLog::formatEntry(LogLevel::info, u"x"_s, QDateTime::currentDateTime(),
                                (12LL * 3600 + 3 * 60 + 4) * 1'000'000 + 5);
        QVERIFY(lines.first().endsWith(u"(+12:03:04.000005)"_s));
    }

    void firstEntryShowsSmallElapsedTime()
    {
        LogCapture log;
        logInfo(u"start"_s);
        // Anchored at both ends, so nothing may follow the elapsed time, which must be under one
        // second.
        static const QRegularExpression re(
            u"^INFO    \\d\\d:\\d\\d:\\d\\d\\.\\d{3} \\(\\+0:00:00\\.\\d{6}\\)$"_s);
        QVERIFY2(re.match(log.lines().value(0)).hasMatch(), qPrintable(log.lines().value(0)));
    }

    void listIsIndentedJson()
    {
        LogCapture log;
        logError(QStringList{u"甲"_s, u"b"_s});
        const QStringList lines = log.lines();
        // One header line and four lines of JSON: two brackets and two items.
        QCOMPARE(lines.size(), 5);
        QCOMPARE(lines.mid(1), (QStringList{u"ERROR   ⛔ ["_s, u"ERROR   ⛔   \"甲\","_s,
                                            u"ERROR   ⛔   \"b\""_s, u"ERROR   ⛔ ]"_s}));
    }

    void mapIsIndentedJson()
    {
        LogCapture log;
        // Values keep their JSON types, so true and 1.5 appear without quotes, and each nesting
        // level indents by two spaces.
        logInfo(QVariantMap{{u"a"_s, 1}, {u"b"_s, QVariantList{true, 1.5}}});
        QCOMPARE(log.lines().mid(1),
                 (QStringList{u"INFO    💡 {"_s, u"INFO    💡   \"a\": 1,"_s,
                              u"INFO    💡   \"b\": ["_s, u"INFO    💡     true,"_s,
                              u"INFO    💡     1.5"_s, u"INFO    💡   ]"_s, u"INFO    💡 }"_s}));
    }

    void entriesKeepCallOrder()
    {
        LogCapture log;
        for (int i = 0; i < 50; ++i)
            logDebug(QString::number(i));
        // Gives the event loop a turn, so entries that wait for it are also covered.
        QCoreApplication::processEvents();
        const QStringList lines = log.lines();
        // Each entry takes two lines, header and message, so message i stands at index 2 * i + 1;
        // for i = 3 that is index 7.
        QCOMPARE(lines.size(), 100);
        for (int i = 0; i < 50; ++i)
            QCOMPARE(lines.at(2 * i + 1), u"DEBUG   🐛 "_s + QString::number(i));
    }

    void retention_data()
    {
        QTest::addColumn<qint64>("ageMinutes");
        QTest::addColumn<bool>("kept");
        // The limit lies between these two rows: 7 days and 23 hours are 11,460 minutes and stay,
        // 8 full days are 11,520 and go. A negative age sets a time in the future.
        QTest::newRow("7 days 23 hours stays") << qint64((7 * 24 + 23) * 60) << true;
        QTest::newRow("8 days goes") << qint64(8 * 24 * 60) << false;
        QTest::newRow("future stays") << qint64(-3 * 24 * 60) << true;
        QTest::newRow("new stays") << qint64(0) << true;
    }

    void retention()
    {
        QFETCH(qint64, ageMinutes);
        QFETCH(bool, kept);
        QTemporaryDir base;
        const QString folder = base.path() + u"/vo_caches/logs"_s;
        QDir().mkpath(folder);
        // The name carries the same old date in every row, so only the modification time can
        // decide what is kept.
        const QString path = folder + u"/velloria-2020-01-01.log"_s;
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("old\n");
        // The bytes must be written out before the time is set, or the later write on close would
        // make the file new again.
        file.flush();
        QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(-ageMinutes * 60),
                                 QFileDevice::FileModificationTime));
        file.close();
        // Starting the logger runs the clean-up, so the result can be checked right after.
        LogCapture log(base.path());
        QCOMPARE(QFile::exists(path), kept);
    }

    void retentionTouchesOnlyOurFiles()
    {
        QTemporaryDir base;
        QTemporaryDir outside;
        const QString folder = base.path() + u"/vo_caches/logs"_s;
        // A folder whose name looks like a log file. Neither it nor the old log inside it may be
        // deleted.
        QDir().mkpath(folder + u"/velloria-sub.log"_s);
        // 30 days is well past the limit, so age alone would condemn each of the files made below.
        const QDateTime old = QDateTime::currentDateTime().addDays(-30);
        auto makeOld = [&](const QString &path) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("x");
            f.flush();
            QVERIFY(f.setFileTime(old, QFileDevice::FileModificationTime));
        };
        makeOld(folder + u"/notes.txt"_s);
        makeOld(outside.path() + u"/velloria-1999-01-01.log"_s);
        makeOld(folder + u"/velloria-sub.log/velloria-2000-01-01.log"_s);
        // The link has a matching name and an old target outside the folder. Both the link and its
        // target must survive.
        QVERIFY(QFile::link(outside.path() + u"/velloria-1999-01-01.log"_s,
                            folder + u"/velloria-link.log"_s));
        LogCapture log(base.path());
        QVERIFY(QFile::exists(folder + u"/notes.txt"_s));
        QVERIFY(QFile::exists(outside.path() + u"/velloria-1999-01-01.log"_s));
        QVERIFY(QFileInfo(folder + u"/velloria-link.log"_s).isSymLink());
        QVERIFY(QFile::exists(folder + u"/velloria-sub.log/velloria-2000-01-01.log"_s));
    }

    void undeletableOldFileIsLoggedAndSkipped()
    {
        if (geteuid() == 0)
            QSKIP("root may delete from a read-only folder");
        QTemporaryDir base;
        const QString folder = base.path() + u"/vo_caches/logs"_s;
        QDir().mkpath(folder);
        QFile f(folder + u"/velloria-2000-01-01.log"_s);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("x");
        f.flush();
        QVERIFY(f.setFileTime(QDateTime::currentDateTime().addDays(-30),
                              QFileDevice::FileModificationTime));
        f.close();
        // Deleting a file needs write permission on its folder, so taking that away makes the
        // clean-up fail while the logger must still start.
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner);
        {
            LogCapture log(base.path());
            QVERIFY(f.exists());
        }
        // Given back so that the temporary folder can be removed when the test ends.
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    void midnightRollover()
    {
        ManualClock clock(QDateTime(QDate(2026, 3, 9), QTime(23, 59, 59, 999)));
        setAppClock(&clock);
        QTemporaryDir base;
        LogCapture log(base.path());
        logInfo(u"before midnight"_s);
        // Two milliseconds lead from 23:59:59.999 to 00:00:00.001 on 10 March. The entry was made
        // before that but is written after it: its header keeps the time of the call, while the
        // file is chosen by the date at writing. So the file of 9 March does not come into being.
        clock.advanceMs(2);
        QCoreApplication::processEvents();
        AppLog::flush();
        QFile next(AppLog::logFilePath(QDate(2026, 3, 10)));
        QVERIFY(next.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(next.readAll());
        QVERIFY(text.startsWith(u"INFO    23:59:59.999 (+"_s));
        QVERIFY(text.contains(u"before midnight"_s));
        QVERIFY(!QFile::exists(AppLog::logFilePath(QDate(2026, 3, 9))));
    }

    void fileNameAndFolder()
    {
        QTemporaryDir base;
        LogCapture log(base.path());
        QCOMPARE(AppLog::logDir(), base.path() + u"/vo_caches/logs"_s);
        QCOMPARE(AppLog::logFilePath(QDate(2026, 12, 5)),
                 base.path() + u"/vo_caches/logs/velloria-2026-12-05.log"_s);
    }

    void secondInitFails()
    {
        LogCapture log;
        // The capture has already initialised the logger, and a second call must throw instead of
        // switching folders.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, AppLog::initLogger(log.folder()));
    }

    void callBeforeInitIsHarmless()
    {
        // Undoes any earlier set-up, so the calls below meet a logger that is not ready. They must
        // neither crash nor initialise it.
        AppLog::resetForTests();
        logError(u"too early"_s);
        logInfo(QVariantList{1, 2});
        QVERIFY(!AppLog::isReady());
    }

    void failedAppendDoesNotStopLogging()
    {
        QTemporaryDir base;
        LogCapture log(base.path());
        // Without its folder the log file cannot be opened, so the next two entries have nowhere
        // to go.
        QDir(log.folder()).removeRecursively();
        logInfo(u"lost"_s);
        logInfo(u"lost too"_s);
        // Forces the failing writes to happen now. Entries still waiting when the folder comes
        // back could otherwise be written after all.
        AppLog::flush();
        QDir().mkpath(log.folder());
        logInfo(u"back"_s);
        QVERIFY(log.contains(u"back"_s));
        QVERIFY(!log.contains(u"lost"_s));
    }

    void qtMessagesReachTheLog()
    {
        LogCapture log;
        AppLog::routeQtMessages();
        qWarning("from Qt");
        // Restores Qt's default handler before the check, so messages from the test framework do
        // not go to the log.
        qInstallMessageHandler(nullptr);
        QVERIFY(log.contains(u"WARNING ⚠️ from Qt"_s));
    }

    void consoleLinesHaveTheirSecretsMasked()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"stdout.txt"_s);
        // Text still buffered for the real stdout would otherwise end up in the file.
        std::fflush(stdout);
        // Standard output is redirected at descriptor level, so a copy of the original is kept to
        // put back afterwards.
        const int saved = dup(STDOUT_FILENO);
        FILE *file = std::fopen(QFile::encodeName(path).constData(), "w");
        QVERIFY(file);
        dup2(fileno(file), STDOUT_FILENO);
        // The values of t and s must be masked, while the user name and the rest of the line stay
        // readable.
        printToConsole(u"GET http://nas/rest/ping?u=me&t=0123abcd&s=salt1 failed"_s);
        dup2(saved, STDOUT_FILENO);
        close(saved);
        std::fclose(file);
        QFile out(path);
        QVERIFY(out.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(out.readAll()),
                 u"GET http://nas/rest/ping?u=me&t=***&s=*** failed\n"_s);
    }
};

VELLORIA_TEST_MAIN(TestLogging)
#include "tst_logging.moc"
