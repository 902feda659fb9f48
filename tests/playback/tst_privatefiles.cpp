/*
 * Creates a database, a log and a cached song and checks the permission bits each ends up with on
 * disk. init() clears the process umask before every test and cleanup() restores it, so the modes
 * seen are those the creating code asked for, not ones the umask narrowed. The tests share one
 * temporary directory and use different names in it.
 */
#include "core/clock.h"
#include "core/logging.h"
#include "data/sqlite.h"
#include "fakehttpserver.h"
#include "playback/proxy/cachingproxy.h"
#include "proxyclient.h"
#include "testenvironment.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {

mode_t modeOf(const QString &path)
{
    // lstat() looks at a link itself, not its target, and the mask drops the file type bits. A
    // missing file gives 0, which fails any comparison with 0600.
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 0777 : 0;
}

} // namespace

// Whoever links the libraries, the app's main() or not, and whatever the
// umask: the database, the log and the audio cache are the user's alone.
class TestPrivateFiles : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    mode_t m_umask = 0;

private Q_SLOTS:
    void init() { m_umask = ::umask(0); }
    void cleanup() { ::umask(m_umask); }

    void theDatabaseAndItsJournal()
    {
        const QString path = m_dir.filePath(u"velloria.db"_s);
        {
            // SQLite removes the -wal file when the last connection closes, so both modes are read
            // while this one is still open.
            SqliteConnection connection(path);
            connection.execute(u"pragma journal_mode=wal"_s);
            connection.execute(u"create table t(a)"_s);
            connection.execute(u"insert into t values (1)"_s);
            QCOMPARE(modeOf(path), mode_t(0600));
            QCOMPARE(modeOf(path + u"-wal"_s), mode_t(0600));
        }
    }

    void theLog()
    {
        AppLog::resetForTests();
        AppLog::initLogger(m_dir.filePath(u"support"_s));
        logInfo(u"a line"_s);
        AppLog::flush();
        const QString file = AppLog::logFilePath(appClock().now().date());
        QVERIFY(QFileInfo::exists(file));
        QCOMPARE(modeOf(file), mode_t(0600));
    }

    void aCachedSong()
    {
        FakeHttpServer server;
        server.get(u"/stream"_s, FakeResponse::generated(5000, "audio/mpeg"));
        const QUrl upstream = server.url(u"stream?id=1&format=raw"_s);
        const QString file = m_dir.filePath(u"songs/1.mp3"_s);
        CachingProxy proxy;
        auto source = proxy.registerSource(upstream, file,
                                           {{u"x-request-url"_s, upstream.toString()},
                                            {u"x-accept"_s, u"mp3"_s},
                                            {u"x-content-length"_s, u"5000"_s}});
        QNetworkAccessManager nam;
        QCOMPARE(proxyGet(nam, source->url()).body.size(), 5000);
        // The file may appear only after the client has its last byte, so it is waited for. A
        // directory needs the execute bit to be entered, hence 0700 below instead of 0600.
        QTRY_VERIFY(QFileInfo::exists(file));
        QCOMPARE(modeOf(file), mode_t(0600));
        QCOMPARE(modeOf(file + u".mime"_s), mode_t(0600));
        QCOMPARE(modeOf(QFileInfo(file).path()), mode_t(0700));
    }
};

VELLORIA_TEST_MAIN(TestPrivateFiles)
#include "tst_privatefiles.moc"
