/*
 * Checks which local file a song plays from, which extension and stream quality follow from the
 * settings and the network, and how start-up prepares the storage folders. Before each test or
 * data row, init points the process-wide paths, settings and connectivity at fresh values. The
 * tables name a suffix, a stored download, the files on disk and a quality; the test bodies turn
 * these into real files, settings and a PlayableItem before asking for the path. The start-up test
 * instead lets initStoragePaths move the cache root to the platform's cache location.
 */
#include "servers/musicserversettings.h"
#include "librarytestdatabase.h"
#include "core/appruntime.h"
#include "core/appsettings.h"
#include "core/logging.h"
#include "data/localsongqueries.h"
#include "logcapture.h"
#include "taskrunner.h"
#include "storage/filenames.h"
#include "storage/playablefile.h"
#include "storage/storagepaths.h"
#include "testenvironment.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {

// Makes the parent folders first, because opening a QFile for writing does not create them. A
// failing QVERIFY here records the failure and returns from this helper only, so the calling test
// goes on.
void touch(const QString &path)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("audio");
}

// The mask 0777 drops the file-type bits, leaving the permissions alone. The struct starts zeroed,
// so a path that cannot be read gives 0, which never equals the expected 0700.
mode_t modeOf(const QString &path)
{
    struct stat info {};
    ::stat(QFile::encodeName(path).constData(), &info);
    return info.st_mode & 0777;
}

} // namespace

class TestPlayableFile : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;

    QString cached(const QString &name) const
    {
        return QDir(StoragePaths::audioCacheDir()).filePath(name);
    }
    QString music(const QString &relative) const
    {
        return QDir(StoragePaths::musicDir()).filePath(relative);
    }

private Q_SLOTS:
    void init()
    {
        // init also runs before every data row, so a cache file made for one row cannot decide the
        // result of the next.
        m_dir = std::make_unique<QTemporaryDir>();
        StoragePaths::setCacheRoot(m_dir->filePath(u"cache"_s));
        StoragePaths::setMusicDir(m_dir->filePath(u"music"_s));
        AppSettings::useFreshDefaultsForTests();
        AppRuntime::setConnectivity(ConnectivityType::wifi);
    }

    void cleanup()
    {
        AppRuntime::setConnectivity(std::nullopt);
        AppSettings::resetForTests();
        // Destroying the QTemporaryDir deletes the folder with all the files the test made.
        m_dir.reset();
    }

    void theFileThatPlays_data()
    {
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<QString>("download"); // stored path, relative to the music folder; "" none
        QTest::addColumn<QStringList>("existing"); // files present: "music:<path>", "cache:<name>"
        QTest::addColumn<AudioQuality>("quality");
        QTest::addColumn<QString>("expected");

        const auto origin = AudioQuality::origin;
        const auto high = AudioQuality::high;
        QTest::newRow("the download wins over a cache file")
            << u"flac"_s << u"A/s.flac"_s << QStringList{u"music:A/s.flac"_s, u"cache:s1.flac"_s}
            << origin << u"music:A/s.flac"_s;
        QTest::newRow("a download gone falls back to the stream")
            << u"flac"_s << u"A/s.flac"_s << QStringList{} << high << u"cache:s1.mp3"_s;
        QTest::newRow("flac at high is transcoded")
            << u"flac"_s << QString() << QStringList{} << high << u"cache:s1.mp3"_s;
        QTest::newRow("flac at origin keeps its suffix")
            << u"flac"_s << QString() << QStringList{} << origin << u"cache:s1.flac"_s;
        QTest::newRow("mp3 with the mp3 format")
            << u"mp3"_s << QString() << QStringList{} << high << u"cache:s1.mp3"_s;
        // This row and the m4a row show that the suffix can override the setting: ogg is not
        // streamed at origin although origin is set, and m4a keeps its own suffix although low is
        // set.
        QTest::newRow("ogg at origin streams at standard")
            << u"ogg"_s << QString() << QStringList{} << origin << u"cache:s1.mp3"_s;
        QTest::newRow("m4a always at origin")
            << u"m4a"_s << QString() << QStringList{} << AudioQuality::low << u"cache:s1.m4a"_s;
        // Same input as "flac at high is transcoded" except for the file on disk, which turns the
        // answer from s1.mp3 into s1.flac. The next row is the reverse case: an existing s1.mp3 is
        // taken at origin instead of s1.flac.
        QTest::newRow("an origin file stays after the quality was lowered")
            << u"flac"_s << QString() << QStringList{u"cache:s1.flac"_s} << high
            << u"cache:s1.flac"_s;
        QTest::newRow("a transcoded file is reused at origin")
            << u"flac"_s << QString() << QStringList{u"cache:s1.mp3"_s} << origin
            << u"cache:s1.mp3"_s;
    }

    void theFileThatPlays()
    {
        QFETCH(QString, suffix);
        QFETCH(QString, download);
        QFETCH(QStringList, existing);
        QFETCH(AudioQuality, quality);
        QFETCH(QString, expected);

        const auto resolve = [this](const QString &where) {
            // Both prefixes are six characters long, so mid(6) strips either one: "cache:s1.mp3"
            // becomes s1.mp3 in the audio cache folder.
            return where.startsWith(u"music:"_s) ? music(where.mid(6)) : cached(where.mid(6));
        };
        for (const QString &file : existing)
            touch(resolve(file));
        // init set the connectivity to wifi, so the wifi quality is the one that counts here.
        AppSettings::transform().wifiOnlineAudioQuality = quality;
        AppSettings::transform().transcodeFormats = AudioFormat::mp3;
        PlayableItem item;
        item.id = u"s1"_s;
        item.suffix = suffix;
        // With an empty column the path stays unset, which is how an item without a download
        // looks.
        if (!download.isEmpty())
            item.cachedFilePath = music(download); // stored as a full path
        QCOMPARE(playableFilePath(item), resolve(expected));
        // The extension has to agree with the chosen file, also where an existing file overrides
        // the quality setting.
        QCOMPARE(cacheFileExtension(item), QFileInfo(resolve(expected)).suffix());
    }

    void anIdFromTheServerStaysInTheAudioCache()
    {
        PlayableItem item;
        // Parent steps, both kinds of slash and a line break: used raw as a file name, this id
        // would lead out of the cache folder.
        item.id = u"../../x\r\n/..\\y"_s;
        item.suffix = u"../flac"_s;
        AppSettings::transform().wifiOnlineAudioQuality = AudioQuality::origin;
        const QString path = playableFilePath(item);
        QVERIFY(isInsideFolder(path, StoragePaths::audioCacheDir()));
        // Stricter than the check before it, which a file in a subfolder could also pass: the file
        // must lie directly in the audio cache folder.
        QCOMPARE(QFileInfo(path).path(), QDir::cleanPath(StoragePaths::audioCacheDir()));
        // The escaping has to be reversible, since the song id is read back from the file name.
        QCOMPARE(songIdOfCacheFile(QFileInfo(path).fileName()), std::optional(item.id));
        // An escaped extension is no letters-and-digits text: the proxy will refuse it.
        QVERIFY(cacheFileExtension(item).contains(u'%'));
    }

    void theExtensionComesFromTheFileName()
    {
        PlayableItem item;
        item.id = u"s1"_s;
        // The dot is in the folder name and the file name has none. Cutting the whole path at its
        // last dot would give "dot/Song"; the expected result is the full file name.
        item.cachedFilePath = m_dir->filePath(u"with.dot/Song"_s);
        touch(*item.cachedFilePath);
        QCOMPARE(cacheFileExtension(item), u"Song"_s);
    }

    void qualityForTheNetwork_data()
    {
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<bool>("mobile");
        QTest::addColumn<AudioQuality>("expected");
        // Mobile streams at low, other networks at origin.
        QTest::newRow("wifi") << u"flac"_s << false << AudioQuality::origin;
        QTest::newRow("mobile") << u"flac"_s << true << AudioQuality::low;
        QTest::newRow("ape at origin") << u"ape"_s << false << AudioQuality::standard;
        QTest::newRow("dsf at origin") << u"dsf"_s << false << AudioQuality::standard;
        // Suffixes are compared case-sensitively: "OGG" stays at origin, while lower-case ape and
        // dsf drop to standard.
        QTest::newRow("case counts") << u"OGG"_s << false << AudioQuality::origin;
        // The fallback to standard replaces origin only; a quality that is already low is not
        // raised by it.
        QTest::newRow("ogg on mobile stays low") << u"ogg"_s << true << AudioQuality::low;
        QTest::newRow("m4a on mobile") << u"m4a"_s << true << AudioQuality::origin;
    }

    void qualityForTheNetwork()
    {
        QFETCH(QString, suffix);
        QFETCH(bool, mobile);
        QFETCH(AudioQuality, expected);
        AppSettings::transform().ngOnlineAudioQuality = AudioQuality::low;
        AppSettings::transform().wifiOnlineAudioQuality = AudioQuality::origin;
        // Ethernet stands for the networks that are not mobile, so this also shows that the wifi
        // quality applies to a wired connection.
        AppRuntime::setConnectivity(mobile ? ConnectivityType::mobile : ConnectivityType::ethernet);
        QCOMPARE(streamQuality(PlayableItem{}, suffix), expected);
    }

    void withoutAServerThereIsNoStream()
    {
        PlayableItem item;
        // The fresh settings from init hold no server, so even an item with an id gets an empty
        // URL and no headers.
        item.id = u"s1"_s;
        QCOMPARE(streamUrlFor(item), QString());
        QVERIFY(serverRequestHeaders(item).isEmpty());
    }

    void startUpMakesTheFoldersUserOnlyAndRepairsDownloads()
    {
        LibraryTestDatabase db;
        const QString cacheRoot = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
        // The cache root is made beforehand with mode 0755, so finding 0700 later shows that
        // start-up tightens a folder that already exists, not just one it creates.
        QVERIFY(QDir().mkpath(cacheRoot));
        ::chmod(QFile::encodeName(cacheRoot).constData(), 0755);
        QDir(cacheRoot + u"/vo_caches"_s).removeRecursively();
        {
            // The inner scope ends this capture before the second run starts its own. With no
            // download missing yet, the repair message must not appear.
            LogCapture log;
            QVERIFY(!runTask(initStoragePaths()).failed());
            AppLog::flush();
            QVERIFY(!log.contains(u"修正本地音乐路径"_s));
        }
        QCOMPARE(StoragePaths::cacheRoot(), cacheRoot);
        QCOMPARE(modeOf(cacheRoot), mode_t(0700));
        for (const QString &folder :
             QStringList{StoragePaths::audioCacheDir(), cacheRoot + u"/vo_caches"_s,
                         StoragePaths::musicDir(), StoragePaths::backgroundDir()}) {
            QVERIFY2(QFileInfo(folder).isDir(), qPrintable(folder));
            QCOMPARE(modeOf(folder), mode_t(0700));
        }
        // This folder is under the app data location, so emptying vo_caches in the cache root does
        // not touch it.
        QCOMPARE(StoragePaths::backgroundDir(),
                 QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) +
                     u"/vo_caches/bg"_s);

        // A download deleted outside the app, one still there, one never made.
        const QString kept = music(u"kept.mp3"_s);
        touch(kept);
        LocalSong gone(u"gone"_s);
        gone.cachedFilePath = music(u"gone.mp3"_s);
        gone.lyricOffset = 250;
        LocalSong there(u"there"_s);
        there.cachedFilePath = kept;
        // Of the three rows only "gone" names a file that does not exist, so the repair message
        // must count exactly 1.
        awaitTask(saveLocalSongs({gone, there, LocalSong(u"none"_s)}));
        // The system emptied the temporary folder meanwhile.
        QVERIFY(QDir(cacheRoot + u"/vo_caches"_s).removeRecursively());

        LogCapture log;
        QVERIFY(!runTask(initStoragePaths()).failed());
        AppLog::flush();
        QVERIFY(log.contains(u"修正本地音乐路径: 1 条"_s));
        QVERIFY(QFileInfo(StoragePaths::audioCacheDir()).isDir());
        const std::optional<LocalSong> repaired = awaitTask(getLocalSong(u"gone"_s));
        QVERIFY(!repaired->cachedFilePath);
        // The repair clears the path but keeps the row: the lyric offset of 250 has to survive.
        QCOMPARE(repaired->lyricOffset, std::optional(250));
        QCOMPARE(awaitTask(getLocalSong(u"there"_s))->cachedFilePath, std::optional(kept));
    }
};

VELLORIA_TEST_MAIN(TestPlayableFile)
#include "tst_playablefile.moc"
