/*
 * Runs the functions that delete cached and downloaded files over a real folder tree and checks
 * what is left on disk. Each test starts from a new tree that init builds and makes the storage
 * paths point to, and calls a deletion function to its end with QCoro::waitFor. The tree contains
 * symbolic links to files outside it, and cleanup checks after each test that those files are
 * still there.
 */
#include "logcapture.h"
#include "storage/cachefiles.h"
#include "storage/storagepaths.h"
#include "testenvironment.h"

#include <QCoroTask>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;

namespace {

// Creates the parent folders first, since opening a file for writing does not. A failed QVERIFY
// leaves just this helper: the test is marked as failed, but its caller goes on.
void writeFile(const QString &path)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("x");
}

} // namespace

// A cache root, a music folder and, outside both, files that links point at.
class TestCacheFiles : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_root;
    QString m_music;
    QString m_outside;

    QString cache(const QString &relative) const { return m_root + u"/vo_caches/"_s + relative; }
    QString music(const QString &relative) const { return m_music + u'/' + relative; }

private Q_SLOTS:
    void init()
    {
        // Assigning the new directory destroys the one of the test before, and its files with it.
        m_dir = std::make_unique<QTemporaryDir>();
        m_root = m_dir->filePath(u"cache"_s);
        m_music = m_dir->filePath(u"data/songs"_s);
        m_outside = m_dir->filePath(u"outside"_s);
        StoragePaths::setCacheRoot(m_root);
        StoragePaths::setMusicDir(m_music);

        writeFile(cache(u"songs/a.mp3"_s));
        writeFile(cache(u"songs/a.mp3.mime"_s));
        writeFile(cache(u"songs/deep/b.flac"_s));
        writeFile(cache(u"assets/cover.jpg"_s));
        // The name begins like "songs", so a deletion that matched paths by their beginning
        // without the separator would take this file too.
        writeFile(cache(u"songs_old/keep.mp3"_s));
        writeFile(cache(u"bg/picture.png"_s));
        writeFile(music(u"Artist/song.mp3"_s));
        writeFile(m_outside + u"/precious.mp3"_s);
        writeFile(m_outside + u"/folder/inner.mp3"_s);
        // The three links cover a linked file in the cache, a linked folder in the cache and a
        // linked folder among the music.
        QVERIFY(QFile::link(m_outside + u"/precious.mp3"_s, cache(u"songs/link.mp3"_s)));
        QVERIFY(QFile::link(m_outside + u"/folder"_s, cache(u"assets/linked"_s)));
        QVERIFY(QFile::link(m_outside + u"/folder"_s, music(u"linked"_s)));
    }

    void cleanup()
    {
        // Every test must leave what the links point at.
        QVERIFY(QFile::exists(m_outside + u"/precious.mp3"_s));
        QVERIFY(QFile::exists(m_outside + u"/folder/inner.mp3"_s));
    }

    void deleteCachedFilesKeepsFoldersLinksAndTheKeptFile()
    {
        LogCapture log;
        QCoro::waitFor(
            deleteCachedFiles({u"songs"_s, u"assets"_s}, {cache(u"songs/deep/b.flac"_s)}));
        QVERIFY(!QFile::exists(cache(u"songs/a.mp3"_s)));
        QVERIFY(!QFile::exists(cache(u"songs/a.mp3.mime"_s)));
        QVERIFY(!QFile::exists(cache(u"assets/cover.jpg"_s)));
        QVERIFY(QFile::exists(cache(u"songs/deep/b.flac"_s)));
        QVERIFY(QFileInfo(cache(u"songs/deep"_s)).isDir());
        // isSymLink looks at the link itself, whereas QFile::exists follows it and would report on
        // the target.
        QVERIFY(QFileInfo(cache(u"songs/link.mp3"_s)).isSymLink());
        QVERIFY(QFile::exists(cache(u"songs_old/keep.mp3"_s)));
        QVERIFY(QFile::exists(music(u"Artist/song.mp3"_s)));
        // The text is the message for a file that could not be deleted, so passing over links and
        // the kept file must not be logged as a failure.
        QVERIFY(!log.contains(u"删除文件失败"_s));
    }

    void deleteCachedFilesPassesOverAMissingFolder()
    {
        // The missing folder is the first in the list, so cover.jpg is deleted only if the work
        // goes on after it.
        QVERIFY(QDir(cache(u"songs"_s)).removeRecursively());
        QCoro::waitFor(deleteCachedFiles({u"songs"_s, u"assets"_s}));
        QVERIFY(!QFile::exists(cache(u"assets/cover.jpg"_s)));
        QVERIFY(QFileInfo(cache(u"assets/linked"_s)).isSymLink());
    }

    void deleteCachedFilesWithAKeepPathOutsideKeepsNothing()
    {
        QCoro::waitFor(deleteCachedFiles({u"assets"_s}, {m_outside + u"/precious.mp3"_s}));
        QVERIFY(!QFile::exists(cache(u"assets/cover.jpg"_s)));
    }

    // The count covers songs and assets in the cache plus the music folder. Links are not counted,
    // nor are songs_old and bg, which lie beside the two cache folders.
    void deleteAllAudioFilesCountsOnlyTheThreeFolders()
    {
        const int deleted = QCoro::waitFor(deleteAllAudioFiles());
        QCOMPARE(deleted, 5); // a.mp3, a.mp3.mime, deep/b.flac, cover.jpg, Artist/song.mp3
        QVERIFY(!QFile::exists(music(u"Artist/song.mp3"_s)));
        QVERIFY(QFile::exists(cache(u"songs_old/keep.mp3"_s)));
        QVERIFY(QFile::exists(cache(u"bg/picture.png"_s)));
        QVERIFY(QFileInfo(cache(u"songs/link.mp3"_s)).isSymLink());
    }

    void deleteAllAudioFilesWithoutFolders()
    {
        StoragePaths::setCacheRoot(m_dir->filePath(u"nothing-here"_s));
        StoragePaths::setMusicDir(m_dir->filePath(u"nor-here"_s));
        QCOMPARE(QCoro::waitFor(deleteAllAudioFiles()), 0);
    }

    void aLinkedCacheFolderIsNotWalked()
    {
        QVERIFY(QDir(cache(u"assets"_s)).removeRecursively());
        QVERIFY(QFile::link(m_outside + u"/folder"_s, cache(u"assets"_s)));
        QCoro::waitFor(deleteCachedFiles({u"assets"_s}));
        // Removing assets took cover.jpg along, so four of the usual five files remain. Walking
        // into the link would reach inner.mp3, which would raise the count or fail the check in
        // cleanup.
        QCOMPARE(QCoro::waitFor(deleteAllAudioFiles()), 4);
    }

    void recreateEmptyFolder()
    {
        // The leading colons are needed because this test method has the same name and hides the
        // free function.
        QCoro::waitFor(::recreateEmptyFolder(m_music));
        QVERIFY(QFileInfo(m_music).isDir());
        // QDir::System makes the check see dangling links too, which would otherwise be left out
        // of the listing.
        QVERIFY(QDir(m_music).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System));

        // A music folder that is itself a link loses the link, never the target's files.
        QVERIFY(QDir(m_music).removeRecursively());
        QVERIFY(QFile::link(m_outside + u"/folder"_s, m_music));
        QCoro::waitFor(::recreateEmptyFolder(m_music));
        // The link has to give way to a real folder, and cleanup confirms that inner.mp3 in its
        // former target is untouched.
        QVERIFY(QFileInfo(m_music).isDir() && !QFileInfo(m_music).isSymLink());

        // Nothing is made where there was nothing.
        const QString absent = m_dir->filePath(u"absent"_s);
        QCoro::waitFor(::recreateEmptyFolder(absent));
        QVERIFY(!QFile::exists(absent));
    }
};

VELLORIA_TEST_MAIN(TestCacheFiles)
#include "tst_cachefiles.moc"
