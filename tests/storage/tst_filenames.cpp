/*
 * Checks the functions that turn ids, suffixes and titles into file names, and the one that tells
 * whether a path lies within a folder. Cache names must be reversible: id and suffix are escaped
 * separately, joined by a single dot and decoded again. Titles are only cleaned for reading and
 * cannot be turned back. The tests are table-driven and work on strings alone, so the folders
 * named need not exist.
 */
#include "storage/filenames.h"
#include "testenvironment.h"

#include <QDir>

using namespace Qt::StringLiterals;

class TestFileNames : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void cacheNamesStayInTheirFolderAndReadBack_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<bool>("readsBack");

        QTest::newRow("plain") << u"tr-123"_s << u"mp3"_s << true;
        QTest::newRow("slash") << u"a/b"_s << u"fl/ac"_s << true;
        QTest::newRow("parent") << u".."_s << u".."_s << true;
        QTest::newRow("climbing") << u"../../etc/passwd"_s << u"../x"_s << true;
        QTest::newRow("backslash") << u"a\\b"_s << u"m\\4a"_s << true;
        QTest::newRow("CR LF") << u"x\r\nSet-Cookie: a"_s << u"mp3\r\n"_s << true;
        // The dots in both parts must be escaped to leave one separator, and the "%2E" typed in
        // the id must come back as those three characters, not as a dot.
        QTest::newRow("dots and percent") << u"a.b.%2E"_s << u"tar.gz"_s << true;
        QTest::newRow("non-ASCII") << u"歌曲·01"_s << u"flac"_s << true;
        // 200 bytes plus ".mp3" make 204, and the longest companion ending adds 5, so 209 stays
        // below 255.
        QTest::newRow("long, still fits") << QString(200, u'x') << u"mp3"_s << true;
        // 300 bytes cannot fit one name of at most 255: it gets a stable
        // hashed name that no lookup mistakes for an id.
        QTest::newRow("300 characters")
            << QString(300, u'x') + u"/.."_s << QString(300, u's') << false;
        // Still gives a usable name, but no id can be read from it.
        QTest::newRow("empty") << QString() << u"mp3"_s << false;
    }

    void cacheNamesStayInTheirFolderAndReadBack()
    {
        QFETCH(QString, id);
        QFETCH(QString, suffix);
        QFETCH(bool, readsBack);

        const QString name = cacheFileName(id, suffix);
        // The name must leave room for these endings, so it can take up at most 250 of the 255
        // bytes.
        for (const QString &companion : {QString(), u".part"_s, u".mime"_s})
            QVERIFY2(isSafeFileName(name + companion), qPrintable(name + companion));
        const QString folder = u"/tmp/cache/vo_caches/songs"_s;
        const QString path = QDir(folder).filePath(name);
        QVERIFY(isInsideFolder(path, folder));
        // isInsideFolder also accepts deeper paths. This shows that the file sits directly in the
        // folder.
        QCOMPARE(QFileInfo(path).path(), folder);
        QCOMPARE(cacheFileName(id, suffix), name); // the same song finds its file again

        // Other parts take the id as the text before the first ".".
        QCOMPARE(name.count(u'.'), 1);
        QCOMPARE(songIdOfCacheFile(name), readsBack ? std::optional(id) : std::nullopt);
        if (readsBack)
            QCOMPARE(decodeFileNamePart(name.mid(name.indexOf(u'.') + 1)), std::optional(suffix));
    }

    void onlyTheEncodersSpellingReadsBack()
    {
        // Escapes use capital hex digits and only where needed. If "%41" were accepted, it and "A"
        // would be two names for one value.
        QCOMPARE(decodeFileNamePart(u"a%2Fb"_s), std::optional(u"a/b"_s));
        for (const QString &name : {u"a%2fb"_s, u"a%2"_s, u"a%"_s, u"a.b"_s, u"%41"_s, u"%%0a"_s})
            QVERIFY2(!decodeFileNamePart(name), qPrintable(name));
    }

    void titles_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("expected");

        QTest::newRow("kept") << u"Artist - Song (Live)"_s << u"Artist - Song (Live)"_s;
        QTest::newRow("separators") << u"AC/DC\\Back"_s << u"AC_DC_Back"_s;
        // Both slashes become "_" and the two dots shrink to one, so no ".." remains.
        QTest::newRow("parent") << u"a/../b"_s << u"a_._b"_s;
        // Each control character becomes one space, so CR LF leaves two.
        QTest::newRow("CR LF and tabs") << u"one\r\ntwo\tthree"_s << u"one  two three"_s;
        QTest::newRow("dots only") << u"..."_s << u"Artist - Title"_s;
        QTest::newRow("blank") << u" \r\n"_s << u"Artist - Title"_s;
        // 100 characters of 3 bytes each: cut to 85 (255 bytes).
        QTest::newRow("long CJK") << QString(100, u'歌') << QString(85, u'歌');
        // A pair of surrogates is never split.
        QTest::newRow("emoji at the limit") << QString(254, u'a') + u"🎵"_s << QString(254, u'a');
    }

    void titles()
    {
        QFETCH(QString, title);
        QFETCH(QString, expected);
        const QString name = sanitizeFileName(title, u"Artist - Title"_s);
        QCOMPARE(name, expected);
        QVERIFY(isSafeFileName(name));
    }

    void aFallbackIsCleanedToo()
    {
        QCOMPARE(sanitizeFileName(u".."_s, u"../.."_s), u"._."_s);
        // Nothing usable is left of title or fallback, so a lone "_" is the last resort.
        QCOMPARE(sanitizeFileName(u""_s, u"\n"_s), u"_"_s);
    }

    void insideAFolderGoesByComponents_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<bool>("inside");

        QTest::newRow("child") << u"/a/songs/x.mp3"_s << u"/a/songs"_s << true;
        QTest::newRow("deeper, trailing slash") << u"/a/songs/d/x"_s << u"/a/songs/"_s << true;
        // Comparing the strings by prefix would accept this one, as "/a/songs_old" starts with
        // "/a/songs".
        QTest::newRow("same prefix, other folder") << u"/a/songs_old/x"_s << u"/a/songs"_s << false;
        QTest::newRow("the folder itself") << u"/a/songs/"_s << u"/a/songs"_s << false;
        // The ".." is resolved first, giving "/a/assets/x", which lies outside.
        QTest::newRow("climbing out") << u"/a/songs/../assets/x"_s << u"/a/songs"_s << false;
        QTest::newRow("dot segments") << u"/a/./songs/./x"_s << u"/a/songs"_s << true;
        QTest::newRow("relative climbing") << u"../songs/x"_s << u"songs"_s << false;
    }

    void insideAFolderGoesByComponents()
    {
        QFETCH(QString, path);
        QFETCH(QString, folder);
        QFETCH(bool, inside);
        QCOMPARE(isInsideFolder(path, folder), inside);
    }
};

VELLORIA_TEST_MAIN(TestFileNames)
#include "tst_filenames.moc"
