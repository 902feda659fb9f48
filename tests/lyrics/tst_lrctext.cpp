/*
 * Pins down the output of lyricTimeTag and structuredLyricsToLrc with tables of input and expected
 * text. Each _data slot fills the rows, and Qt Test then runs the slot of the same name once per
 * row.
 */
#include "lyrics/lrctext.h"
#include "testenvironment.h"

using namespace Qt::StringLiterals;

class TestLrcText : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void timeTag_data()
    {
        QTest::addColumn<qint64>("ms");
        QTest::addColumn<QString>("tag");
        QTest::newRow("zero") << qint64(0) << u"[00:00.000]"_s;
        QTest::newRow("milliseconds below 100 keep three digits")
            << qint64(61005) << u"[01:01.005]"_s;
        // 62 * 60000 + 3004 ms leaves 3004 ms after 62 whole minutes, hence 03.004; there is no
        // hour field to carry into.
        QTest::newRow("minutes do not wrap") << qint64(62 * 60000 + 3004) << u"[62:03.004]"_s;
        QTest::newRow("three-digit minutes") << qint64(100 * 60000) << u"[100:00.000]"_s;
    }

    void timeTag()
    {
        QFETCH(qint64, ms);
        QFETCH(QString, tag);
        QCOMPARE(lyricTimeTag(ms), tag);
    }

    void structuredLyrics_data()
    {
        QTest::addColumn<std::optional<QString>>("value");
        QTest::addColumn<std::optional<QString>>("lrc");
        const auto none = std::optional<QString>();
        // Wrapping the text keeps a present but empty string apart from no value, which the rows
        // below tell apart.
        auto text = [](const char *t) { return std::optional(QString::fromUtf8(t)); };

        // A missing or null start gives a bare line, 61005 ms becomes [01:01.005], and the last
        // line also ends in a newline.
        QTest::newRow("timed and untimed lines")
            << text(R"([{"lang":"xxx","synced":true,"line":[{"start":1500,"value":"a"},)"
                    R"({"value":"b"},{"start":null,"value":"c"},{"start":61005,"value":"你好"}]},)"
                    R"({"line":[{"start":0,"value":"second entry is ignored"}]}])")
            << text("[00:01.500] a\nb\nc\n[01:01.005] 你好\n");
        QTest::newRow("none") << none << none;
        QTest::newRow("blank") << text(" \n ") << none;
        QTest::newRow("empty list") << text("[]") << none;
        // An entry without lines is a valid, empty lyric, while a list without entries is none.
        QTest::newRow("empty line list") << text(R"([{"line":[]}])") << text("");
        // This starts with a bracket like a JSON list but does not parse as one, so it passes
        // through unchanged.
        QTest::newRow("plain lyric text") << text("[00:01.00]la la") << text("[00:01.00]la la");
        QTest::newRow("not JSON") << text("just words") << text("just words");
        QTest::newRow("object, not a list") << text(R"({"line":[]})") << text(R"({"line":[]})");
        QTest::newRow("first entry without line list")
            << text(R"([{"lines":[]}])") << text(R"([{"lines":[]}])");
        // One unusable field rejects the whole conversion: the input comes back as it was, not
        // with that line skipped.
        QTest::newRow("start as text") << text(R"([{"line":[{"start":"1","value":"a"}]}])")
                                       << text(R"([{"line":[{"start":"1","value":"a"}]}])");
        QTest::newRow("negative start") << text(R"([{"line":[{"start":-5,"value":"a"}]}])")
                                        << text(R"([{"line":[{"start":-5,"value":"a"}]}])");
        QTest::newRow("value missing")
            << text(R"([{"line":[{"start":5}]}])") << text(R"([{"line":[{"start":5}]}])");
    }

    void structuredLyrics()
    {
        QFETCH(std::optional<QString>, value);
        QFETCH(std::optional<QString>, lrc);
        QCOMPARE(structuredLyricsToLrc(value), lrc);
    }
};

VELLORIA_TEST_MAIN(TestLrcText)
#include "tst_lrctext.moc"
