/*
 * Runs the QML scenes of the albums and artists pages through Qt Quick Test. The environment and
 * the warning recorder are set up first, then the setup object fills a library and registers a
 * clipboard probe when the engine becomes available, and finally the recorded warnings are weighed
 * together with the scenes' own result.
 */
#include "core/appsettings.h"
#include "core/localization.h"
#include "data/albumqueries.h"
#include "librarytestdatabase.h"
#include "servers/musicserversettings.h"
#include "qmlguard.h"
#include "testenvironment.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QQmlEngine>
#include <QStyleHints>
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest>

#include <memory>

Q_IMPORT_QML_PLUGIN(VelloriaPlugin)

using namespace Qt::StringLiterals;

// What the scenes read beyond the views: the clipboard.
class BrowseProbe : public QObject {
    Q_OBJECT
public:
    Q_INVOKABLE QString clipboardText() const { return QGuiApplication::clipboard()->text(); }
};

// The albums and artists pages over a small library file: 130 albums, and
// 26 artists for each letter A to Z plus three under "#". Any QML or Qt
// warning on the way fails the run.
class BrowseSetup : public QObject {
    Q_OBJECT

public Q_SLOTS:
    // Qt Quick Test finds this slot by name and calls it before the scene is loaded.
    void qmlEngineAvailable(QQmlEngine *engine)
    {
        recordEngineWarnings(engine);
        setAppLanguage(u"en"_s);
        AppSettings::useFreshDefaultsForTests();
        // A long press that a test can wait for without sleeping long.
        QGuiApplication::styleHints()->setMousePressAndHoldInterval(100);
        m_database = std::make_unique<LibraryTestDatabase>();
        QList<LibraryAlbum> albums;
        for (int i = 0; i < 130; ++i) {
            Album a;
            // Padded to three digits, so the ids sort as text in number order: al007 before al010.
            a.id = u"al%1"_s.arg(i, 3, 10, QChar(u'0'));
            a.title = u"Album %1"_s.arg(i);
            // Years run from 1990 to 2019 and start over at album 30.
            a.year = 1990 + i % 30;
            a.artists = {u"Mira Vale"_s};
            // One second older per step, so album 0 is the newest.
            a.createdTime = QDateTime(QDate(2024, 1, 1), QTime(0, 0), Qt::UTC).addSecs(-i);
            albums.append(LibraryAlbum(a));
        }
        awaitTask(saveLibraryAlbums(albums));
        QList<LibraryArtist> artists;
        for (char16_t letter = u'A'; letter <= u'Z'; ++letter)
            for (int i = 0; i < 3; ++i) {
                Artist a;
                a.name = QString(QChar(letter)) + u"rtist "_s + QString::number(i);
                a.id = u"ar-"_s + a.name;
                a.indexType = QString(QChar(letter));
                artists.append(LibraryArtist(a));
            }
        for (int i = 0; i < 3; ++i) {
            Artist a;
            a.name = u"%1 Band"_s.arg(i + 1);
            a.id = u"ar-#"_s + QString::number(i);
            a.indexType = u"#"_s;
            artists.append(LibraryArtist(a));
        }
        awaitTask(saveLibraryArtists(artists));
        // The engine gets a pointer to a member, which therefore has to outlive it.
        qmlRegisterSingletonInstance("VelloriaTest", 1, 0, "Probe", &m_probe);
    }
    void cleanupTestCase()
    {
        m_database.reset();
        AppSettings::resetForTests();
    }

private:
    std::unique_ptr<LibraryTestDatabase> m_database;
    BrowseProbe m_probe;
};

int main(int argc, char **argv)
{
    TestEnvironment::setUp();
    recordRunWarnings();
    int failed = 0;
    {
        // The inner scope ends the setup object before the warnings are evaluated, so what its
        // destruction reports can still count.
        BrowseSetup setup;
        failed =
            quick_test_main_with_setup(argc, argv, "browsepages", QUICK_TEST_SOURCE_DIR, &setup);
    }
    return endRunWithWarnings(failed);
}

#include "tst_browsepagesquick.moc"
