/*
 * Checks the functions that read, split, shift and write timed lyrics as plain text, without
 * network or files. parseLrc turns a text into header lines and texts grouped by time;
 * splitLyricTranslation and separateTranslation part the lyric from its translation, and
 * buildLyricReaderModel turns such a pair into lines that can be looked up by playing position.
 * Whether empty lines count is a shared application setting, so tests that depend on it set it
 * first, and init and cleanup reset it around each row. Expected values are mostly written out,
 * which pins the exact format of the rebuilt text.
 */
#include "core/appsettings.h"
#include "lyricstext/lrctext.h"
#include "lyricstext/lyricreadermodel.h"
#include "servers/musicserversettings.h"
#include "testenvironment.h"

using namespace Qt::StringLiterals;

namespace {

// "time:text,text;time:text" in the order the times were first met.
QString describe(const LrcTimedLines &timed)
{
    QStringList parts;
    for (const LrcTimeLines &entry : timed.entries())
        parts << QString::number(entry.timeMs) + u':' + entry.texts.join(u',');
    return parts.join(u';');
}

// Reads the literals as UTF-8 because many hold Chinese text, and adds no line break after the
// last line.
QString lines(std::initializer_list<const char *> list)
{
    QStringList out;
    for (const char *line : list)
        out << QString::fromUtf8(line);
    return out.join(u'\n');
}

} // namespace

class TestLrcText : public QObject {
    Q_OBJECT

    static void setIgnoreEmptyLine(bool on) { AppSettings::theme().ignoreEmptyLine = on; }

private Q_SLOTS:
    void init() { AppSettings::useFreshDefaultsForTests(); }
    void cleanup() { AppSettings::resetForTests(); }

    void parse_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ignoreEmptyLine");
        QTest::addColumn<QStringList>("headers");
        QTest::addColumn<QString>("timed");

        const QStringList none;
        // The digits after the seconds are read as a whole number of milliseconds, not as a
        // decimal fraction: .5 gives 1000 + 5 = 1005, .50 gives 1050, and .1234 gives 1000 + 1234
        // = 2234.
        QTest::newRow("one digit of fraction is one millisecond")
            << u"[00:01.5]a"_s << true << none << u"1005:a"_s;
        QTest::newRow("two digits") << u"[00:01.50]a"_s << true << none << u"1050:a"_s;
        QTest::newRow("three digits") << u"[00:01.500]a"_s << true << none << u"1500:a"_s;
        QTest::newRow("colon before the fraction")
            << u"[00:01:500]a"_s << true << none << u"1500:a"_s;
        QTest::newRow("four digits count as milliseconds")
            << u"[00:01.1234]a"_s << true << none << u"2234:a"_s;
        QTest::newRow("minutes past an hour") << u"[75:00.00]a"_s << true << none << u"4500000:a"_s;
        QTest::newRow("several tags on one line")
            << u"[00:01.00][00:05.00]la"_s << true << none << u"1000:la;5000:la"_s;
        QTest::newRow("times in first-seen order, texts in text order")
            << lines({"[00:05.00]b", "[00:01.00]a", "[00:05.00]c"}) << true << none
            << u"5000:b,c;1000:a"_s;
        QTest::newRow("a header tag beside a time tag")
            << u"[ar:x][00:03.00] c "_s << true << none << u"3000:c"_s;
        // The text of a line is what follows its last closing bracket. Here that is nothing, so
        // "la " is lost and the empty text becomes a space.
        QTest::newRow("text between tags belongs to the tag part")
            << u"[00:01.00]la [x]"_s << false << none << u"1000: "_s;
        QTest::newRow("header kept while empty lines count")
            << lines({"[ti:Title]", "[00:01.00]a"}) << false << QStringList{u"[ti:Title]"_s}
            << u"1000:a"_s;
        // The header has no text after its bracket and so counts as an empty line. Lines without a
        // valid time that do have text, such as the ten-digit one below, stay as headers even with
        // this setting on.
        QTest::newRow("header dropped while empty lines are ignored")
            << lines({"[ti:Title]", "[00:01.00]a"}) << true << none << u"1000:a"_s;
        QTest::newRow("empty line becomes a space")
            << lines({"[00:01.00]a", "[00:02.00]"}) << false << none << u"1000:a;2000: "_s;
        QTest::newRow("empty line ignored")
            << lines({"[00:01.00]a", "[00:02.00]   "}) << true << none << u"1000:a"_s;
        QTest::newRow("lines not opening with a bracket are dropped")
            << lines({"plain words", " [00:01.00]indented", "", "[00:02.00]b"}) << true << none
            << u"2000:b"_s;
        // A header is kept as the raw line, carriage return included, while the text of a timed
        // line is trimmed.
        QTest::newRow("carriage returns") << u"[ti:T]\r\n[00:01.00]a\r\n[00:02.00]b\r\n"_s << false
                                          << QStringList{u"[ti:T]\r"_s} << u"1000:a;2000:b"_s;
        // 999999999 minutes times 60000 is 59999999940000 ms, far beyond 32 bits, so times need a
        // 64-bit type.
        QTest::newRow("nine digits in a field are a tag")
            << u"[999999999:00.00]a"_s << true << none << u"59999999940000:a"_s;
        // The limit is on the number of digits, not the value: this field is worth only 1, yet the
        // line becomes a header.
        QTest::newRow("ten digits in a field are no tag")
            << u"[0000000001:00.00]a"_s << true << QStringList{u"[0000000001:00.00]a"_s}
            << QString();
        QTest::newRow("huge fraction is no tag")
            << u"[00:01.99999999999999999999]a"_s << true
            << QStringList{u"[00:01.99999999999999999999]a"_s} << QString();
        QTest::newRow("missing closing bracket keeps the line as a header")
            << u"[00:01.00 hello"_s << true << QStringList{u"[00:01.00 hello"_s} << QString();
        QTest::newRow("broken tags beside a good one")
            << u"[[00:0a.00][00:02.00]x"_s << true << none << u"2000:x"_s;
        // Neither byte is valid UTF-8, so fromUtf8 turns each into one U+FFFD before the parser
        // sees it.
        QTest::newRow("replacement characters of bad bytes are text")
            << QString::fromUtf8("[00:01.00]\xff\xfe ok") << true << none
            << u"1000:\uFFFD\uFFFD ok"_s;
    }

    void parse()
    {
        QFETCH(QString, text);
        QFETCH(bool, ignoreEmptyLine);
        QFETCH(QStringList, headers);
        QFETCH(QString, timed);
        // Has to come before parseLrc, which uses this setting when it is called with the text
        // alone.
        setIgnoreEmptyLine(ignoreEmptyLine);
        const ParsedLrc parsed = parseLrc(text);
        QCOMPARE(parsed.first, headers);
        QCOMPARE(describe(parsed.second), timed);
    }

    void parseReadsALargeLyricWhole()
    {
        QString text;
        for (int i = 0; i < 25000; ++i)
            text += lyricTimeTag(qint64(i) * 100) + u"line number "_s + QString::number(i) +
                    u" with some words in it\n"_s;
        QVERIFY(text.size() > 1'000'000);
        const ParsedLrc parsed = parseLrc(text, true);
        QCOMPARE(parsed.second.size(), 25000);
        // The last line has number 24999, and 24999 * 100 ms is 2499900.
        QCOMPARE(parsed.second.entries().last().timeMs, 2499900);
        // One line of a megabyte of brackets and digits that never close a tag.
        const QString brackets = QString(u"[1:2."_s).repeated(250'000);
        // Each "[1:2." looks like the start of a tag, 250,000 times over, and even the last one
        // has no digits between its dot and the bracket. A parser that scanned on to the end from
        // every bracket would take quadratic time here.
        QCOMPARE(parseLrc(brackets + u"]x"_s, true).second.size(), 0);
    }

    void split_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("main");
        QTest::addColumn<QString>("translation");

        QTest::newRow("no time tags: unchanged")
            << u"just text\n[ti:x]"_s << u"just text\n[ti:x]"_s << QString();
        QTest::newRow("bracketed translation at the end")
            << u"[00:01.00]Hello 【你好】"_s << u"[00:01.000]Hello"_s << u"[00:01.000]你好"_s;
        QTest::newRow("text after the bracket: all main")
            << u"[00:01.00]Hello【你好】!"_s << u"[00:01.000]Hello【你好】!"_s << QString();
        // The first closing bracket has to be the last character of the text. Here it comes after
        // "a", so the line is not cut although it ends in a bracketed part.
        QTest::newRow("closing bracket before the end: all main")
            << u"[00:01.00]a】b【c】"_s << u"[00:01.000]a】b【c】"_s << QString();
        QTest::newRow("second line of a time is the translation")
            << lines({"[00:02.00]world", "[00:01.00]hello", "[00:01.00]你好"})
            << u"[00:01.000]hello\n[00:02.000]world"_s << u"[00:01.000]你好"_s;
        // Only a pair of lines is read as lyric and translation; with three there is no telling
        // which is which.
        QTest::newRow("three lines of a time stay main")
            << lines({"[00:01.00]a", "[00:01.00]b", "[00:01.00]c"})
            << u"[00:01.000]a\n[00:01.000]b\n[00:01.000]c"_s << QString();
        // Times are written back with three fraction digits. As .50 was read as 50 ms, it comes
        // out as .050.
        QTest::newRow("headers first, times ascending")
            << lines({"[ti:T]", "[01:05.00]late", "[00:00.50]early"})
            << u"[ti:T]\n[00:00.050]early\n[01:05.000]late"_s << QString();
    }

    void split()
    {
        QFETCH(QString, text);
        QFETCH(QString, main);
        QFETCH(QString, translation);
        // With empty lines ignored, the "[ti:T]" header would be dropped and the last row would
        // fail.
        setIgnoreEmptyLine(false);
        QCOMPARE(splitLyricTranslation(text), (QStringList{main, translation}));
    }

    void latinRatio_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("ratio");
        QTest::newRow("empty") << QString() << 0.0;
        QTest::newRow("whitespace only") << u" \t\u3000"_s << 0.0;
        QTest::newRow("letters") << u"Hello World"_s << 1.0;
        // Whitespace is left out of the count: two letters among four characters give 0.5, not 2
        // of 5.
        QTest::newRow("half") << u"ab 你好"_s << 0.5;
        QTest::newRow("digits are no letters") << u"a1"_s << 0.5;
        QTest::newRow("accented letters are not ASCII") << u"éa"_s << 0.5;
        // Counted in UTF-16 units the emoji would be two, and the ratio 1/3.
        QTest::newRow("a surrogate pair is one character") << u"a\U0001F600"_s << 0.5;
    }

    void latinRatio()
    {
        QFETCH(QString, text);
        QFETCH(double, ratio);
        QCOMPARE(latinLetterRatio(text), ratio);
    }

    void translationText()
    {
        // "Hello" has a Latin ratio of 1 and "你好" of 0, hence a difference of 1.
        const TranslationLyrics cut{u"Hello"_s, u"你好"_s};
        QCOMPARE(cut.diffRatio(), 1.0);
        QCOMPARE(cut.toString(),
                 u"TranslationLyrics{lyric: Hello, translation: 你好, diffRatio: 1}"_s);
    }

    void separate_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("separated");

        QTest::newRow("no time tags") << u"words only"_s << u"words only"_s;
        // A line is cut at the space where the Latin ratios of the two sides differ most. For
        // "Hello world 你好 世界", the cut after "Hello" gives 1 - 5/9, about 0.44, after "world" 1 -
        // 0 = 1, and after "你好" 10/12 - 0, about 0.83, so the middle one is taken.
        QTest::newRow("Latin then Chinese")
            << lines({"[ti:T]", "[00:02.00]Good night 晚安", "[00:01.00]Hello world 你好 世界"})
            << lines({"[ti:T]", "[00:01.000]Hello world", "[00:01.000]你好 世界",
                      "[00:02.000]Good night", "[00:02.000]晚安"});
        QTest::newRow("Chinese then Latin")
            << lines({"[00:01.00]你好 世界 Hello world", "[00:02.00]晚安 Good night"})
            << lines({"[00:01.000]你好 世界", "[00:01.000]Hello world", "[00:02.000]晚安",
                      "[00:02.000]Good night"});
        // Three lines put the Latin part first and one puts it last. The majority sets the
        // direction for the whole lyric, so the odd line is not cut.
        QTest::newRow("a line leaning against the others stays whole")
            << lines({"[00:01.00]Hello 你好", "[00:02.00]Good 好", "[00:03.00]Nice 不错",
                      "[00:04.00]再见 Bye"})
            << lines({"[00:01.000]Hello", "[00:01.000]你好", "[00:02.000]Good", "[00:02.000]好",
                      "[00:03.000]Nice", "[00:03.000]不错", "[00:04.000]再见 Bye"});
        // In the last line both cuts have a ratio of 0 on either side and so tie. The later cut
        // wins, leaving "你好 世界" as the lyric.
        QTest::newRow("equal cuts: the longer lyric part wins")
            << lines({"[00:01.00]Hello 你好", "[00:02.00]Good 好", "[00:03.00]你好 世界 再见"})
            << lines({"[00:01.000]Hello", "[00:01.000]你好", "[00:02.000]Good", "[00:02.000]好",
                      "[00:03.000]你好 世界", "[00:03.000]再见"});
        // Unlike in splitLyricTranslation, text after the closing bracket does not prevent the
        // cut; "rest" is simply dropped.
        QTest::newRow("brackets and second lines are translations")
            << lines({"[00:01.00]Hi【你好】 rest", "[00:02.00]a b", "[00:02.00]乙",
                      "[00:03.00]One 一"})
            << lines({"[00:01.000]Hi", "[00:01.000]你好", "[00:02.000]a b", "[00:02.000]乙",
                      "[00:03.000]One", "[00:03.000]一"});
        // Two of the four lines have no space to cut at. Exactly half is still accepted, while the
        // next row, with two of three, is not.
        QTest::newRow("half unsplit is still separated")
            << lines({"[00:01.00]你好 Hello", "[00:02.00]世界 World", "[00:03.00]Hello",
                      "[00:04.00]World"})
            << lines({"[00:01.000]你好", "[00:01.000]Hello", "[00:02.000]世界", "[00:02.000]World",
                      "[00:03.000]Hello", "[00:04.000]World"});
        const QString mostlyWhole =
            lines({"[00:01.00]Hello", "[00:02.00]World", "[00:03.00]Hi 你好"});
        QTest::newRow("more than half unsplit: unchanged") << mostlyWhole << mostlyWhole;
        // Both sides of a cut are purely Latin, so the difference is 0 and no direction can be
        // found. The text comes back as it was, down to its double spaces and two-digit fractions.
        const QString doubleSpaces = lines({"[00:01.00]a  b", "[00:02.00]c  d"});
        QTest::newRow("Latin words alone cannot be cut: unchanged") << doubleSpaces << doubleSpaces;
    }

    void separate()
    {
        QFETCH(QString, text);
        QFETCH(QString, separated);
        setIgnoreEmptyLine(false);
        QCOMPARE(separateTranslation(text), separated);
    }

    void separateCopesWithAHugeLine()
    {
        // Each of the 200,000 cuts is weighed without building its texts.
        const QString line = u"[00:01.00]"_s + QString(u"ab "_s).repeated(100'000) +
                             QString(u"你好 "_s).repeated(100'000) + u"end"_s;
        const QString out = separateTranslation(line);
        QVERIFY(out.startsWith(u"[00:01.000]ab ab"_s));
        // A single line break means the line was cut once, into lyric and translation.
        QCOMPARE(out.count(u'\n'), 1);
    }

    void offset_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("offset");
        QTest::addColumn<QString>("shifted");

        // The offset is subtracted, so a positive one moves the lyric earlier. Times that would
        // fall below zero get rising floors to keep their order: 500 - 1000 becomes 0, 800 - 1000
        // becomes 1, and 2000 - 1000 is simply 1000.
        QTest::newRow("earlier, floored in order")
            << lines({"[00:00.500]a", "[00:00.800]b", "[00:02.00]c"}) << 1000
            << lines({"[00:00.000]a", "[00:00.001]b", "[00:01.000]c"});
        // The first tag moves to 2 s, where the second one stood, and must not be moved again
        // along with it.
        QTest::newRow("later, each tag once") << lines({"[00:01.00]a", "[00:02.00]b"}) << -1000
                                              << lines({"[00:02.000]a", "[00:03.000]b"});
        QTest::newRow("zero leaves everything") << u"[00:01.5]a"_s << 0 << u"[00:01.5]a"_s;
        QTest::newRow("no tags") << u"[ti:x]\nwords"_s << 500 << u"[ti:x]\nwords"_s;
        QTest::newRow("headers and text untouched, repeated tag text moves together")
            << lines({"[ti:x]", "[00:01.00]a [00:01.00]", "[00:01.00]b"}) << 500
            << lines({"[ti:x]", "[00:00.500]a [00:00.500]", "[00:00.500]b"});
        // Both tags mean 1000 ms but are spelled differently, so they count as two tags and take
        // the floors 0 and 1.
        QTest::newRow("same time, other tag text: each takes its floor")
            << lines({"[00:01.00]a", "[00:01.000]b"}) << 2000
            << lines({"[00:00.000]a", "[00:00.001]b"});
        QTest::newRow("several tags on a line")
            << u"[00:03.00][00:01.00]x"_s << 500 << u"[00:02.500][00:00.500]x"_s;
        QTest::newRow("what is no tag stays") << u"[0000000001:00.00]a\n[00:01.00]b"_s << 100
                                              << u"[0000000001:00.00]a\n[00:00.900]b"_s;
    }

    void offset()
    {
        QFETCH(QString, text);
        QFETCH(int, offset);
        QFETCH(QString, shifted);
        QCOMPARE(applyLyricOffset(text, offset), shifted);
    }

    void readerModel()
    {
        setIgnoreEmptyLine(false);
        const QStringList pair = splitLyricTranslation(
            lines({"[ti:T]", "[00:05.00]c", "[00:01.00]a", "[00:03.00]b", "[00:03.00]乙",
                   "[00:04.00]", "[00:06.00]x", "[00:06.00]y", "[00:06.00]z"}));
        const LyricReaderModel model = buildLyricReaderModel(pair);
        QStringList texts;
        for (const LyricReaderLine &line : model.lines())
            texts << line.mainText + u'/' + line.translationText;
        QCOMPARE(texts,
                 (QStringList{u"a/"_s, u"b/乙"_s, u" /"_s, u"c/"_s, u"x/"_s, u"y/"_s, u"z/"_s}));
        // A line ends where the next one starts, and the last one has no end.
        QCOMPARE(model.line(0).startMs, 1000);
        QCOMPARE(model.line(0).endMs, 3000);
        QCOMPARE(model.line(4).endMs, 6000); // lines of one time: the earlier ones are empty
        QCOMPARE(model.line(6).endMs, std::numeric_limits<qint64>::max());

        const QList<QPair<qint64, qsizetype>> lookups = {
            {-5, 0},   {0, 0},    {999, 0},  {1000, 0}, {2999, 0},
            {3000, 1}, {4000, 2}, {5999, 3}, {6000, 6}, {std::numeric_limits<qint64>::max(), 6}};
        for (const auto &[position, index] : lookups)
            QVERIFY2(lineIndexAt(model, position) == index, qPrintable(QString::number(position)));

        // Without lines there is no valid index, so -1 is returned and callers have to check for
        // it.
        QCOMPARE(lineIndexAt(buildLyricReaderModel(std::nullopt), 1000), -1);
        QVERIFY(buildLyricReaderModel(QStringList{u"no tags"_s, QString()}).isEmpty());
        QCOMPARE(buildLyricReaderModel(QStringList{u"[00:01.000]only main"_s}).size(), 1);
    }

    void timeTag_data()
    {
        QTest::addColumn<qint64>("ms");
        QTest::addColumn<QString>("tag");
        QTest::newRow("zero") << qint64(0) << u"[00:00.000]"_s;
        QTest::newRow("milliseconds below 100 keep three digits")
            << qint64(61005) << u"[01:01.005]"_s;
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
        auto text = [](const char *t) { return std::optional(QString::fromUtf8(t)); };

        // Only the first list entry is used. A line with a start gets a tag and a space before its
        // text; one whose start is missing or null is written as bare text.
        QTest::newRow("timed and untimed lines")
            << text(R"([{"lang":"xxx","synced":true,"line":[{"start":1500,"value":"a"},)"
                    R"({"value":"b"},{"start":null,"value":"c"},{"start":61005,"value":"你好"}]},)"
                    R"({"line":[{"start":0,"value":"second entry is ignored"}]}])")
            << text("[00:01.500] a\nb\nc\n[01:01.005] 你好\n");
        QTest::newRow("none") << none << none;
        QTest::newRow("blank") << text(" \n ") << none;
        QTest::newRow("empty list") << text("[]") << none;
        // A line list that exists but is empty gives an empty text, whereas an empty outer list
        // gives no value; comparing the optionals keeps the two apart.
        QTest::newRow("empty line list") << text(R"([{"line":[]}])") << text("");
        QTest::newRow("plain lyric text") << text("[00:01.00]la la") << text("[00:01.00]la la");
        QTest::newRow("not JSON") << text("just words") << text("just words");
        QTest::newRow("object, not a list") << text(R"({"line":[]})") << text(R"({"line":[]})");
        // From here on the JSON is valid but its shape is not as expected, and the input is handed
        // back unchanged.
        QTest::newRow("first entry without line list")
            << text(R"([{"lines":[]}])") << text(R"([{"lines":[]}])");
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
