// From the Plex sign-in on the login page, through the choice among the
// account's servers, to a filled library, against two fake media servers.

#include "core/appruntime.h"
#include "core/appsettings.h"
#include "fakelibrary.h"
#include "fakeplexserver.h"
#include "librarytestdatabase.h"
#include "logcapture.h"
#include "servers/librarysyncer.h"
#include "servers/loginflow.h"
#include "servers/musicserverapi.h"
#include "servers/musicserverclient.h"
#include "servers/musicserversettings.h"
#include "servers/outsideservices.h"
#include "servers/serverconfig.h"
#include "servers/serverlogincontroller.h"
#include "servers/serverruntime.h"
#include "storage/storagepaths.h"
#include "taskrunner.h"
#include "testenvironment.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;

namespace {

// Taken from the fakes' own constants, so the typed credentials and the expected token cannot
// drift away from what the fakes accept and hand out.
const QString kUsername = QString::fromUtf16(FakePlexAccountService::kUsername);
const QString kPassword = QString::fromUtf16(FakePlexAccountService::kPassword);
const QString kToken = QString::fromUtf16(FakePlexServer::kToken);

// More than one page of artists, so one page can fail on its own.
FakeLibraryShape shapeOf(int songs)
{
    // With pages of 500, the 600 artists take two pages, starting at 0 and 500. The 3 playlists of
    // 25 songs give the 75 playlist entries expected later.
    FakeLibraryShape shape;
    shape.songs = songs;
    shape.albums = 600;
    shape.artists = 600;
    shape.playlists = 3;
    shape.songsPerPlaylist = 25;
    return shape;
}

// As a Plex server that is not scanning writes it, so a sync polls nothing.
FakePlexLibrary plexLibraryOf(const FakeLibrary &library)
{
    FakePlexLibrary plex = FakePlexLibrary::fromLibrary(library);
    // Changes the value where the attribute is present and adds nothing where it is not.
    for (XmlElement &directory : plex.sections.children) {
        for (auto &[name, value] : directory.attributes) {
            if (name == u"refreshing"_s)
                value = u"0"_s;
        }
    }
    return plex;
}

// Keeps the order of the resources, so comparing the names also checks the order in which servers
// are offered.
QStringList namesOf(const QList<PlexResource> &resources)
{
    QStringList names;
    for (const PlexResource &resource : resources)
        names << resource.name;
    return names;
}

// The song pages a sync asked for (the status's one-track count aside).
QList<int> songPageStarts(const FakePlexServer &server, qsizetype from)
{
    // Skips the first `from` requests to this path, so a caller can pass the count seen so far and
    // get the pages of the latest run alone. A request without a start appears as -1 and breaks
    // the comparison instead of being hidden.
    QList<int> starts;
    const QList<FakeRequest> requests = server.requestsTo(u"/library/sections/3/all"_s);
    for (qsizetype i = from; i < requests.size(); ++i) {
        const FakeRequest &request = requests[i];
        if (request.queryValue(u"type"_s) == u"10"_s &&
            request.queryValue(u"X-Plex-Container-Size"_s) != u"1"_s)
            starts << request.queryValue(u"X-Plex-Container-Start"_s).value_or(u"-1"_s).toInt();
    }
    // Sorted so the comparison does not depend on the order in which the page requests arrived.
    std::sort(starts.begin(), starts.end());
    return starts;
}

// Leaves the verification code fields at their defaults, as on a first attempt.
LoginInput typed(const QString &username, const QString &password)
{
    LoginInput input;
    input.username = username;
    input.password = password;
    return input;
}

} // namespace

// Drives the login controller, the settings, the syncer and the library database together against
// local fakes. The app-wide objects are shared state, so init and cleanup give every test new
// folders, a new database, default settings and an attached client.
class TestPlexSync : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The client is attached last, because the settings it is given must be the fresh ones and not
    // those of the test before.
    void init()
    {
        m_files = std::make_unique<QTemporaryDir>();
        StoragePaths::setCacheRoot(m_files->filePath(u"cache"_s));
        StoragePaths::setMusicDir(m_files->filePath(u"songs"_s));
        m_db = std::make_unique<LibraryTestDatabase>();
        AppSettings::useFreshDefaultsForTests();
        AppRuntime::setConnectivity(ConnectivityType::ethernet);
        AppRuntime::musicServerClient().attachServerSettings(AppSettings::musicServer());
    }

    // Works roughly in the reverse order of init: the client lets go of the settings before they
    // are reset, and the database is closed before its temporary folder is removed.
    void cleanup()
    {
        AppRuntime::musicServerClient().detachServerSettings();
        AppRuntime::setConnectivity(std::nullopt);
        AppSettings::resetForTests();
        // The tests point the account service at a fake that stops when the test ends, so the
        // default addresses are put back for the next one.
        OutsideServices::instance() = OutsideServices();
        m_db.reset();
        m_files.reset();
    }

    // The account offers three servers: the login stops for the choice, an
    // unreachable choice leaves it open, the reachable one becomes the
    // current server, and its library (not the other's) is synced.
    void chosenServerIsSyncedIntoTheLibrary()
    {
        // The two libraries differ in size, 40 songs against 1200, so the counts after the sync
        // show which server was read.
        const FakeLibrary homeLibrary(40);
        FakePlexServer home(plexLibraryOf(homeLibrary));
        const FakeLibrary studioLibrary(shapeOf(1200));
        FakePlexServer studio(plexLibraryOf(studioLibrary));
        FakePlexAccountService account(home.http().port());
        account.setResourcesFixture(u"resources-two-servers.xml"_s);
        account.setOtherServerPort(studio.http().port());
        OutsideServices::instance().plexAccountService = account.baseUrl();
        // Capturing starts before the login, so the password and token checks further down cover
        // the sign-in as well as the sync.
        LogCapture log;

        ServerLoginController controller;
        controller.selectServerType(MusicServerType::plex);
        QVERIFY(!runTask(submitLogin(&controller, typed(kUsername, kPassword))).failed());
        QCOMPARE(controller.loginState(), LoginState::selectPlexServer);
        QCOMPARE(controller.statusMessage(), std::nullopt);
        QCOMPARE(namesOf(controller.plexResources()),
                 (QStringList{u"Home Server"_s, u"Attic Server"_s, u"Studio Server"_s}));
        // The first server in the list is preselected. Nothing is registered yet, because signing
        // in to the account alone does not name a media server.
        QCOMPARE(controller.selectedPlexResourceName(), u"Home Server"_s);
        MusicServerSettings &registry = AppSettings::musicServer();
        QVERIFY(registry.servers().isEmpty());

        // A server none of whose lines answers: the choice stays open, marked.
        controller.selectPlexResource(u"Attic Server"_s);
        const auto attic = runTask(connectSelectedPlexServer(&controller));
        // An unreachable server is an ordinary result of false, not a failed task, and the
        // controller's mark carries the reason to the page.
        QCOMPARE(*attic.value, false);
        QVERIFY(controller.plexServerFailed());
        QVERIFY(!controller.isConnectingPlexServer());
        QCOMPARE(controller.loginState(), LoginState::selectPlexServer);
        QVERIFY(registry.servers().isEmpty());

        // The next choice clears the mark; the server's remote line answers.
        controller.selectPlexResource(u"Studio Server"_s);
        QVERIFY(!controller.plexServerFailed());
        // A QCoro task starts when it is called and runs to its first suspension, so the
        // connecting state is already set on the next line, before the event loop has turned.
        QCoro::Task<bool> attempt = connectSelectedPlexServer(&controller);
        // While it runs, the choice and a second try change nothing.
        QVERIFY(controller.isConnectingPlexServer());
        controller.selectPlexResource(u"Home Server"_s);
        QCOMPARE(controller.selectedPlexResourceName(), u"Studio Server"_s);
        // The second call ends with false while the first is still pending, and the result of the
        // first is not affected, as the next lines show.
        QCOMPARE(*runTask(connectSelectedPlexServer(&controller)).value, false);
        const auto chosen = runTask(std::move(attempt));
        QCOMPARE(*chosen.value, true);
        QCOMPARE(controller.loginState(), LoginState::success);
        QVERIFY(!controller.isConnectingPlexServer());

        // The registered config is the one the controller had pending, now complete with the
        // chosen name, the full resource list, the hosts and the token.
        const auto config = registry.currentServerConfig();
        QCOMPARE(registry.servers().size(), 1);
        QCOMPARE(config, controller.pendingConfig());
        QCOMPARE(config->serverType, MusicServerType::plex);
        QCOMPARE(config->selectedPlexResourceName, u"Studio Server"_s);
        QCOMPARE(namesOf(*config->plexResources), namesOf(controller.plexResources()));
        QVERIFY(config->hosts.contains(studio.baseUrl()));
        QCOMPARE(currentHostUrl(*currentServerApi()), studio.baseUrl());
        QCOMPARE(config->currentCredential()->token, kToken);
        QCOMPARE(AppSettings::transform().ngOnlineAudioQuality, AudioQuality::origin);
        QCOMPARE(home.requests().size(), 0); // the preselected server was never asked

        // A full run fills the library from the chosen server.
        LibrarySyncer &syncer = AppRuntime::librarySyncer();
        QVERIFY(!runTask(syncer.syncLibrary()).failed());
        // The config was fetched before the sync, yet it shows the new scan status, so it is a
        // handle to the shared config and not a copy of it.
        QCOMPARE(config->info->scanStatus->count, 1200);
        QCOMPARE(m_db->count(u"song"_s), 1200);
        QCOMPARE(m_db->count(u"album"_s), 600);
        QCOMPARE(m_db->count(u"artist"_s), 600);
        QCOMPARE(m_db->count(u"song_list"_s), 3);
        QCOMPARE(m_db->count(u"song_list_relation"_s), 75);
        // 1200 songs fill the pages at 0 and 500 and part of the one at 1000. The pages at 1500
        // and 2000 lie past the end, so requests for empty pages are part of the expected run.
        QCOMPARE(songPageStarts(studio, 0), (QList<int>{0, 500, 1000, 1500, 2000}));

        const FakePlaylist &first = studioLibrary.playlists.first();
        const QList<SqlRow> entries =
            m_db->select(u"SELECT song_id, remove_id FROM song_list_relation "
                         u"WHERE song_list_id = ? ORDER BY list_index"_s,
                         {first.id});
        // The count is checked before the loop, which uses the same index for the stored rows and
        // the playlist's songs. The query sorts by list_index, so the playlist's order is checked
        // too.
        QCOMPARE(entries.size(), first.songs.size());
        for (qsizetype i = 0; i < entries.size(); ++i) {
            const QString songId = studioLibrary.songs.at(first.songs.at(i)).id;
            QCOMPARE(entries.at(i).value(u"song_id"_s).toString(), songId);
            // For Plex the stored removal id is the song's own id, as the track mapping sets it.
            QCOMPARE(entries.at(i).value(u"remove_id"_s).toString(), songId);
        }

        // Folders are the directories of the part files the server names.
        const FakeSong &sample = studioLibrary.songs.at(3);
        const QString album = studioLibrary.albums.at(sample.album).title;
        const QList<SqlRow> song = m_db->select(
            u"SELECT title, album_id, path, folder_id, media_source_id FROM song WHERE _id = ?"_s,
            {sample.id});
        QCOMPARE(song.size(), 1);
        QCOMPARE(song.first().value(u"title"_s).toString(), sample.title);
        QCOMPARE(song.first().value(u"album_id"_s).toString(),
                 studioLibrary.albums.at(sample.album).id);
        QCOMPARE(song.first().value(u"path"_s).toString(),
                 u"/music/"_s + album + u'/' + sample.title + u".wav"_s);
        // The folder id is the song's path without the file name. The check on "/music" further
        // down shows that the parent directory gets a row of its own, although no song lies
        // directly in it.
        QCOMPARE(song.first().value(u"folder_id"_s).toString(), u"/music/"_s + album);
        QVERIFY(
            song.first().value(u"media_source_id"_s).toString().startsWith(u"/library/parts/"_s));
        QVERIFY(m_db->select(u"SELECT _id FROM song WHERE folder_id IS NULL"_s).isEmpty());
        QCOMPARE(m_db->select(u"SELECT _id FROM folder WHERE _id = ?"_s, {u"/music"_s}).size(), 1);
        QVERIFY(!log.contains(kPassword));
        QVERIFY(!log.contains(kToken));

        // The server grew: the next run asks from the last full page on.
        const FakeLibrary grown(shapeOf(1700));
        studio.replaceLibrary(plexLibraryOf(grown));
        // Remembers how many requests were made before the run, so the pages of the first sync are
        // not counted again.
        qsizetype seen = studio.requestsTo(u"/library/sections/3/all"_s).size();
        QVERIFY(!runTask(syncer.syncLibrary()).failed());
        QCOMPARE(m_db->count(u"song"_s), 1700);
        // The library held 1200 songs, which is two full pages, so reading resumes at 2 * 500 =
        // 1000. The pages at 1000 and 1500 hold the rest of the 1700 songs, and the three after
        // them are empty.
        QCOMPARE(songPageStarts(studio, seen), (QList<int>{1000, 1500, 2000, 2500, 3000}));

        // Equal counts: nothing more is read.
        seen = studio.requestsTo(u"/library/sections/3/all"_s).size();
        QVERIFY(!runTask(syncer.syncLibrary()).failed());
        // The one-track request that asks for the count may still be sent; songPageStarts leaves
        // it out.
        QCOMPARE(songPageStarts(studio, seen), QList<int>());
        // The logged text says the server has fewer songs than the library, and equal counts lead
        // to the same message.
        QVERIFY(log.contains(u"服务端歌曲数量少于本地歌曲数量，无需同步"_s));

        // A failed artist page fails the run and deletes no stored artist.
        studio.failWhen([](const FakeRequest &request) {
            return request.queryValue(u"type"_s) == u"8"_s &&
                   request.queryValue(u"X-Plex-Container-Start"_s) == u"500"_s;
        });
        QVERIFY(runTask(syncer.syncLibrary(true)).failed());
        // Taking the first page for the whole list would make the other 100 artists look deleted
        // on the server, so the stored rows must survive a partial read.
        QCOMPARE(m_db->count(u"artist"_s), 600);
        QCOMPARE(m_db->count(u"song"_s), 1700);
        QVERIFY(log.contains(u"同步数据失败："_s));
    }

    // A code is asked for, a wrong one ends the attempt with the type's
    // text, and the right one signs in and goes on to the server choice.
    void verificationCodeThroughTheLoginPage()
    {
        FakePlexServer server(plexLibraryOf(FakeLibrary(20)));
        FakePlexAccountService account(server.http().port());
        account.setRequiresVerificationCode(true);
        OutsideServices::instance().plexAccountService = account.baseUrl();

        ServerLoginController controller;
        controller.selectServerType(MusicServerType::plex);
        // The task's result is not checked, because the outcome shows in the controller's state: a
        // request for a code is a step of the login and not its end.
        runTask(submitLogin(&controller, typed(kUsername, kPassword)));
        QCOMPARE(controller.loginState(), LoginState::otp);
        // Kept to show later that the retries go on with this config. It has no token until the
        // sign-in succeeds.
        const auto pending = controller.pendingConfig();
        QCOMPARE(pending->currentCredential()->token, std::nullopt);

        // A retry sends the user name and password again together with the code.
        LoginInput retry = typed(kUsername, kPassword);
        retry.otpRetry = true;
        retry.otpCode = u"000000"_s;
        runTask(submitLogin(&controller, retry));
        QCOMPARE(controller.loginState(), LoginState::fail);
        QCOMPARE(controller.statusMessage(), u"Two-factor authentication required"_s);

        retry.otpCode = QString::fromUtf16(FakePlexAccountService::kVerificationCode);
        runTask(submitLogin(&controller, retry));
        QCOMPARE(controller.loginState(), LoginState::selectPlexServer);
        // The retry did not create a second config. The handle taken before the code was entered
        // is still the pending one, and the token appears through it.
        QCOMPARE(controller.pendingConfig(), pending);
        QCOMPARE(pending->currentCredential()->token, kToken);

        const QList<FakeRequest> signIns = account.requestsTo(u"/api/v2/users/signin"_s);
        // One request without a code, one with the wrong code and one with the right code.
        QCOMPARE(signIns.size(), 3);
        // The first request must leave the field out altogether; an empty code would also fail
        // this check.
        QVERIFY(!QJsonDocument::fromJson(signIns.first().body)
                     .object()
                     .contains(u"verificationCode"_s));
        QCOMPARE(QJsonDocument::fromJson(signIns.last().body)
                     .object()
                     .value(u"verificationCode"_s)
                     .toString(),
                 u"123456"_s);

        // Continue with the preselected server.
        QVERIFY(*runTask(connectSelectedPlexServer(&controller)).value);
        QCOMPARE(controller.loginState(), LoginState::success);
        QCOMPARE(AppSettings::musicServer().currentServerConfig()->selectedPlexResourceName,
                 u"Home Server"_s);
        QCOMPARE(currentHostUrl(*currentServerApi()), server.baseUrl());
    }

private:
    // Declared before the database, so that even without cleanup the database would be destroyed
    // first, members being destroyed in reverse order.
    std::unique_ptr<QTemporaryDir> m_files;
    std::unique_ptr<LibraryTestDatabase> m_db;
};

VELLORIA_TEST_MAIN(TestPlexSync)
#include "tst_plexsync.moc"
