/*
 * Tests how the end of a log file is read for display and how the newest file is found.
 * readLogTail() reads at most a given number of bytes from the end, keeps the last lines up to a
 * limit, masks secrets, and returns no value when the file is missing or is not valid UTF-8.
 * latestLogFile() picks the latest day among regular files with the daily name. The last test
 * checks the same masking for the error of a task that nobody awaits.
 */
#include "core/logtail.h"
#include "core/tasks.h"
#include "logcapture.h"
#include "testenvironment.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

QByteArray numberedLines(int count, bool closingBreak)
{
    QByteArray bytes;
    for (int i = 1; i <= count; ++i) {
        bytes += "line " + QByteArray::number(i);
        if (i < count || closingBreak)
            bytes += '\n';
    }
    return bytes;
}

QCoro::Task<> failWith(QString message)
{
    throw std::runtime_error(message.toStdString());
    // Not reached, but it makes the function a coroutine, so the exception is stored in the task
    // instead of being thrown at the caller.
    co_return;
}

} // namespace

// The end of the newest log file, as the latest-log page reads it.
class TestLogTail : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void lastLines_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("first");
        QTest::addColumn<int>("lines");
        QTest::newRow("1000 lines and a closing break, whole")
            << numberedLines(1000, true) << u"line 1"_s << 1000;
        QTest::newRow("1001 lines lose the first")
            << numberedLines(1001, true) << u"line 2"_s << 1000;
        QTest::newRow("1001 lines without a closing break")
            << numberedLines(1001, false) << u"line 2"_s << 1000;
        QTest::newRow("three lines") << numberedLines(3, false) << u"line 1"_s << 3;
        // Only the final break is dropped. Two empty lines and "last" remain, which makes three,
        // the first of them empty.
        QTest::newRow("empty lines count") << QByteArray("\n\nlast\n") << QString() << 3;
        // Splitting an empty text still gives one empty piece, hence a count of 1.
        QTest::newRow("an empty file") << QByteArray() << QString() << 1;
    }
    void lastLines()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, first);
        QFETCH(int, lines);
        QTemporaryDir dir;
        const QString path = dir.filePath(u"velloria-2024-05-01.log"_s);
        writeFile(path, bytes);
        const std::optional<LogTail> tail = readLogTail(path);
        QVERIFY(tail);
        const QStringList shown = tail->text.split(u'\n');
        QCOMPARE(shown.size(), lines);
        QCOMPARE(shown.first(), first);
        // The text may end in a break only when the file's last line is itself empty, which means
        // two breaks at its end.
        QVERIFY(!tail->text.endsWith(u'\n') || bytes.endsWith("\n\n"));
    }

    // Only the end is read: the line cut there goes, and with it a character
    // the cut split.
    void onlyTheEndIsRead()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"velloria-2024-05-01.log"_s);
        // Each repeated line has 7 characters of 3 bytes and a break, 22 bytes. The last two lines
        // take 16 + 13 = 29 bytes, so a limit of 40 reaches 11 bytes into the line before: its
        // break, three whole characters and the last byte of a fourth.
        const QByteArray bytes =
            QByteArray("前面的一行很长\n").repeated(200) + "倒数第二行\n最后一行\n";
        writeFile(path, bytes);
        const std::optional<LogTail> tail = readLogTail(path, 1000, 40);
        QVERIFY(tail);
        QCOMPARE(tail->bytesRead, 40);
        QVERIFY2(tail->text.endsWith(u"倒数第二行\n最后一行"_s), qPrintable(tail->text));
        QVERIFY(!tail->text.contains(QChar::ReplacementCharacter));
    }

    void secretsAreMaskedAndBadTextRefused()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"velloria-2024-05-01.log"_s);
        writeFile(path, "INFO 跳转链接：http://h/rest/ping?u=me&t=abc123&s=salt99\n");
        const std::optional<LogTail> tail = readLogTail(path);
        QVERIFY(tail);
        QVERIFY2(!tail->text.contains(u"abc123"_s), qPrintable(tail->text));
        QVERIFY(!tail->text.contains(u"salt99"_s));
        // The bytes ff and fe cannot occur in UTF-8. The whole file is refused, even though its
        // first line is readable.
        writeFile(path, "fine\n\xff\xfe broken\n");
        QVERIFY(!readLogTail(path));
        QVERIFY(!readLogTail(dir.filePath(u"missing.log"_s)));
    }

    // The later day wins; folders, links and other names are passed over.
    void newestDailyFile()
    {
        QTemporaryDir dir;
        // An empty folder gives an empty path.
        QCOMPARE(latestLogFile(dir.path()), QString());
        writeFile(dir.filePath(u"velloria-2024-05-01.log"_s), "old\n");
        writeFile(dir.filePath(u"velloria-2024-05-02.log"_s), "new\n");
        writeFile(dir.filePath(u"zzz.log"_s), "other\n");
        writeFile(dir.filePath(u"velloria-2024-05-09.log.bak"_s), "other\n");
        // This folder and the link below carry later dates than the real logs, so they would win
        // if only names were compared.
        QVERIFY(QDir(dir.path()).mkdir(u"velloria-2099-01-01.log"_s));
        QTemporaryDir outside;
        writeFile(outside.filePath(u"secret.txt"_s), "not a log\n");
        QVERIFY(QFile::link(outside.filePath(u"secret.txt"_s),
                            dir.filePath(u"velloria-2098-01-01.log"_s)));
        QCOMPARE(latestLogFile(dir.path()), dir.filePath(u"velloria-2024-05-02.log"_s));
    }

    // A task nobody awaits logs its failure with the secrets masked.
    void forgottenTaskFailureIsMasked()
    {
        LogCapture log;
        fireAndForget(failWith(u"GET http://h/rest/ping?u=me&t=abc123 failed"_s), u"失败："_s);
        // The text given to fireAndForget() stands before the error message, and the check repeats
        // until the entry has arrived.
        QTRY_VERIFY(log.contains(u"失败：GET http://h/rest/ping?u=me&t=***"_s));
        QVERIFY(!log.contains(u"abc123"_s));
    }
};

VELLORIA_TEST_MAIN(TestLogTail)
#include "tst_logtail.moc"
