#include "data/folderqueries.h"
#include "data/songqueries.h"
#include "librarytestdatabase.h"
#include "qmlguard.h"
#include "testenvironment.h"
#include "ui/appstate/playerstatesource.h"
#include "ui/library/songsourcemodel.h"

#include <QQmlEngine>
#include <QStringList>
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest>

#include <memory>

Q_IMPORT_QML_PLUGIN(VelloriaPlugin)

using namespace Qt::StringLiterals;

// What the list asked to play: the tapped rows (-1 for Play All).
class PlayLog : public QObject {
    Q_OBJECT
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)
public:
    QVariantList rows() const { return m_rows; }
    void add(int row)
    {
        m_rows.append(row);
        Q_EMIT changed();
    }
    Q_INVOKABLE void clear()
    {
        m_rows.clear();
        Q_EMIT changed();
    }
    // The key of the list the queue was started from.
    Q_INVOKABLE void setQueueId(const QString &id) { m_queueId = id; }
    QString queueId() const { return m_queueId; }
Q_SIGNALS:
    void changed();

private:
    QVariantList m_rows;
    QString m_queueId = u"all_music"_s;
};

// The player as the app-wide notifiers hear it: the tests report the song that
// plays now, and the lists follow it through their engine's CurrentSongNotifier.
class PlayerFeed : public PlayerStateSource {
    Q_OBJECT
public:
    OutputSnapshot currentOutput() const override { return {}; }
    // An audioInfo event with this item ({"id": ...}, or undefined for none).
    Q_INVOKABLE void report(const QVariant &item) { Q_EMIT audioInfo(item); }
};

// The song list views over a real library file, driven by taps. Any QML or
// Qt warning on the way fails the run.
class SongListSetup : public QObject {
    Q_OBJECT

public Q_SLOTS:
    void qmlEngineAvailable(QQmlEngine *engine)
    {
        recordEngineWarnings(engine);
        // Each test file gets an engine of its own; the library is made once.
        if (m_database)
            return;
        m_database = std::make_unique<LibraryTestDatabase>();
        QList<LibrarySong> songs;
        for (int i = 0; i < 30; ++i) {
            Song s;
            s.id = u"s%1"_s.arg(i);
            s.title = u"Song %1"_s.arg(i);
            s.album = u"Album"_s;
            s.artists = {u"Amy"_s};
            s.artistIds = {u"1"_s};
            s.albumId = u"al"_s;
            s.type = u"music"_s;
            s.size = i == 1 ? 0 : 1000;
            s.suffix = u"mp3"_s;
            s.bitRate = 320;
            s.playCount = i % 2;
            s.createTime = QDateTime(QDate(2024, 1, 1), QTime(0, 0), Qt::UTC).addSecs(-i);
            if (i == 2)
                s.starred = QDateTime::currentDateTimeUtc();
            // All in one folder that has sub-folders of its own.
            songs.append(LibrarySong(s, std::nullopt, u"f1"_s));
        }
        awaitTask(saveLibrarySongs(songs));
        LibraryFolder folder;
        folder.id = u"f1"_s;
        folder.folderName = u"Rock"_s;
        folder.folderPath = u"/Rock"_s;
        awaitTask(insertLibraryFolder(folder));
        for (int i = 0; i < 3; ++i) {
            LibraryFolder child = folder;
            child.id = u"f1-%1"_s.arg(i);
            child.folderName = u"Live %1"_s.arg(i);
            child.folderPath = u"/Rock/Live %1"_s.arg(i);
            child.parentId = u"f1"_s;
            awaitTask(insertLibraryFolder(child));
        }
        SongSourceModel::setQueueIdReader([this] { return m_log.queueId(); });
        SongSourceModel::setPlayRoute(
            [this](SongSourceModel &, std::optional<int> index) { m_log.add(index.value_or(-1)); });
        qmlRegisterSingletonInstance("VelloriaTest", 1, 0, "PlayLog", &m_log);
        setPlayerStateSource(&m_feed);
        qmlRegisterSingletonInstance("VelloriaTest", 1, 0, "PlayerFeed", &m_feed);
    }
    void cleanupTestCase()
    {
        setPlayerStateSource(nullptr);
        m_database.reset();
    }

private:
    std::unique_ptr<LibraryTestDatabase> m_database;
    PlayLog m_log;
    PlayerFeed m_feed;
};

int main(int argc, char **argv)
{
    TestEnvironment::setUp();
    recordRunWarnings();
    int failed = 0;
    {
        SongListSetup setup;
        failed = quick_test_main_with_setup(argc, argv, "songlist", QUICK_TEST_SOURCE_DIR, &setup);
    }
    return endRunWithWarnings(failed);
}

#include "tst_songlistview.moc"
