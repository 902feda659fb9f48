/*
 * Feeds lyrics to boundLyric and compares the text it gives back and its cut flag with what is
 * expected. The table rows cover the limit on one line, while a separate test covers the limit on
 * the whole lyric.
 */
#include "lyricstext/lyricbounds.h"
#include "testenvironment.h"

#include <QtTest>

using namespace Qt::StringLiterals;

class TestLyricBounds : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void bounds_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("bounded");
        QTest::addColumn<bool>("cut");

        const QString tag = u"[00:01.00]"_s;
        // The tag's 10 characters count towards the limit, so this line is exactly
        // kMaxLyricLineChars long and one more character must be cut.
        const QString longest = tag + QString(kMaxLyricLineChars - tag.size(), u'x');
        QTest::newRow("an ordinary lyric stays as it is, line ends and all")
            << u"[00:01.00]a\r\n\n[00:02.00]b\n"_s << u"[00:01.00]a\r\n\n[00:02.00]b\n"_s << false;
        QTest::newRow("a line of the longest length stays") << longest << longest << false;
        QTest::newRow("a megabyte line keeps its tag and the start of its text")
            << tag + QString(1024 * 1024, u'x') + u"\n[00:02.00]b"_s << longest + u"\n[00:02.00]b"_s
            << true;
        // U+1F3B5 at the cut: both halves go, never one of them.
        const QString pairAtCut = QString(kMaxLyricLineChars - 1, u'x') + u"\U0001F3B5"_s;
        QTest::newRow("leading empty lines stay when a later line is cut")
            << u"\n\n"_s + longest + u"x"_s << u"\n\n"_s + longest << true;
        // The note takes two UTF-16 units, so the input is one unit over the limit and the
        // expected line one unit under it.
        QTest::newRow("a cut never splits a character")
            << pairAtCut << QString(kMaxLyricLineChars - 1, u'x') << true;
    }

    void bounds()
    {
        QFETCH(QString, text);
        QFETCH(QString, bounded);
        QFETCH(bool, cut);
        const BoundedLyric out = boundLyric(text);
        QCOMPARE(out.text, bounded);
        QCOMPARE(out.cut, cut);
    }

    void aLyricOverTheLimitKeepsWholeLines()
    {
        const QString line = u"[00:01.00]"_s + QString(90, u'y'); // 100 characters
        QStringList lines;
        // Joined, this makes 3000 * 100 + 2999 = 302999 characters, which kMaxLyricChars must stay
        // below for a cut to happen.
        for (int i = 0; i < 3000; ++i) // about 300 K characters
            lines << line;
        const BoundedLyric out = boundLyric(lines.join(u'\n'));
        QVERIFY(out.cut);
        QVERIFY(out.text.size() <= kMaxLyricChars);
        const QStringList kept = out.text.split(u'\n');
        // Each line costs 101 characters with its newline.
        QCOMPARE(kept.size(), int(kMaxLyricChars / 101));
        QVERIFY(
            std::all_of(kept.cbegin(), kept.cend(), [&](const QString &l) { return l == line; }));
    }
};

VELLORIA_TEST_MAIN(TestLyricBounds)
#include "tst_lyricbounds.moc"
