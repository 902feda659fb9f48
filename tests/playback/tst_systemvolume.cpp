#include "logcapture.h"
#include "playback/systemvolume.h"
#include "taskrunner.h"
#include "testenvironment.h"

#include <QFile>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;

// The volume keys go to the sound server through pactl. A pactl of our own on
// PATH answers with the volume the test gives and notes each call.
class TestSystemVolume : public QObject {
    Q_OBJECT

    QTemporaryDir m_bin;
    QByteArray m_path;

    // One entry per pactl run, with its arguments as one text. No log file means that pactl was
    // not run.
    QStringList calls() const
    {
        QFile log(m_bin.filePath(u"calls"_s));
        if (!log.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(log.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }

    void installPactl(const QByteArray &getVolume)
    {
        QFile script(m_bin.filePath(u"pactl"_s));
        QVERIFY(script.open(QIODevice::WriteOnly));
        // The answer is pasted in as shell code, so a row can print a volume or fail with exit 1.
        // Any other command is only logged and succeeds.
        script.write("#!/bin/sh\necho \"$*\" >> \"" + m_bin.filePath(u"calls"_s).toUtf8() +
                     "\"\ncase \"$1\" in get-sink-volume) " + getVolume + " ;; esac\n");
        // Closed before use, so that the whole text is on disk and the file is no longer open for
        // writing when it is run.
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Only our pactl can be found: a test never changes the real volume.
        m_path = qgetenv("PATH");
        // The script still runs with nothing else on PATH, since it needs only /bin/sh by its full
        // path and the shell's own echo and case.
        qputenv("PATH", m_bin.path().toUtf8());
    }
    void cleanupTestCase() { qputenv("PATH", m_path); }
    void cleanup()
    {
        QFile::remove(m_bin.filePath(u"calls"_s));
        QFile::remove(m_bin.filePath(u"pactl"_s));
    }

    void oneStepOfTheDefaultOutput_data()
    {
        QTest::addColumn<QByteArray>("getVolume");
        QTest::addColumn<bool>("up");
        QTest::addColumn<QString>("set"); // "" for no change
        // The raw value and the decibels are the same in every row, so the right step can come
        // only from the percentage.
        const auto shows = [](int percent) -> QByteArray {
            const QByteArray p = QByteArray::number(percent);
            return "echo \"Volume: front-left: 32768 /  " + p +
                   "% / -18.06 dB,   front-right: 32768 /  " + p + "% / -18.06 dB\"";
        };
        QTest::newRow("up") << shows(50) << true << u"55%"_s;
        QTest::newRow("down") << shows(50) << false << u"45%"_s;
        // 98 + 5 would be 103, so it is cut to 100; likewise 3 - 5 becomes 0 below.
        QTest::newRow("up stops at full") << shows(98) << true << u"100%"_s;
        QTest::newRow("full stays") << shows(100) << true << QString();
        QTest::newRow("above full is not raised") << shows(130) << true << QString();
        QTest::newRow("down stops at silence") << shows(3) << false << u"0%"_s;
        // When the query fails there is no current value to add to, so the step is left to pactl
        // as a relative one.
        QTest::newRow("an old pactl steps relative") << QByteArray("exit 1") << false << u"-5%"_s;
    }

    void oneStepOfTheDefaultOutput()
    {
        QFETCH(QByteArray, getVolume);
        QFETCH(bool, up);
        QFETCH(QString, set);
        installPactl(getVolume);
        SystemVolume volume;
        QVERIFY(!runTask(up ? volume.stepUp() : volume.stepDown()).failed());
        // The query comes first in every row, even when no change follows.
        QStringList expected{u"get-sink-volume @DEFAULT_SINK@"_s};
        if (!set.isEmpty())
            expected.append(u"set-sink-volume @DEFAULT_SINK@ "_s + set);
        QCOMPARE(calls(), expected);
    }

    void withoutPactlNothingHappens()
    {
        LogCapture log;
        SystemVolume volume;
        // No script is installed here, so pactl can't be found; that must end in a log message,
        // not in a failed task.
        QVERIFY(!runTask(volume.stepUp()).failed());
        QVERIFY(calls().isEmpty());
        QVERIFY(log.contains(u"未找到系统音量控制"_s));
    }
};

VELLORIA_TEST_MAIN(TestSystemVolume)
#include "tst_systemvolume.moc"
