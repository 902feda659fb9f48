#include "data/serverrecords.h"
#include "logcapture.h"
#include "servers/loginurls.h"
#include "servers/syncrules.h"
#include "testenvironment.h"

using namespace Qt::StringLiterals;
using SyncRules::FolderStep;
using SyncRules::SyncDecision;

Q_DECLARE_METATYPE(MusicServerType)
Q_DECLARE_METATYPE(SyncDecision)

class TestSyncRules : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void normalizeServerUrl_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("expected");
        QTest::newRow("bare host") << u"music.lan"_s << u"http://music.lan/"_s;
        QTest::newRow("host and port") << u"10.0.0.2:4533"_s << u"http://10.0.0.2:4533/"_s;
        QTest::newRow("https kept") << u"https://music.lan"_s << u"https://music.lan/"_s;
        QTest::newRow("slash kept") << u"http://music.lan/"_s << u"http://music.lan/"_s;
        QTest::newRow("upper-case scheme") << u"HTTPS://Music.lan"_s << u"HTTPS://Music.lan/"_s;
        QTest::newRow("mixed-case scheme") << u"Http://box"_s << u"Http://box/"_s;
        QTest::newRow("host starting with http") << u"httpbox.lan"_s << u"http://httpbox.lan/"_s;
        QTest::newRow("host named https") << u"https.lan:80"_s << u"http://https.lan:80/"_s;
    }

    void normalizeServerUrl()
    {
        QFETCH(QString, typed);
        QFETCH(QString, expected);
        LogCapture log;
        QCOMPARE(::normalizeServerUrl(typed), expected);
        QVERIFY(log.contains(u"组装访问地址："_s + expected));
    }

    void normalizeKeepsTypedPasswordOutOfTheLog()
    {
        LogCapture log;
        QCOMPARE(::normalizeServerUrl(u"http://me:hunter2@box:4040"_s),
                 u"http://me:hunter2@box:4040/"_s);
        QVERIFY(!log.contains(u"hunter2"_s));
        QVERIFY(log.contains(u"组装访问地址："_s));
    }

    void loginUrlCandidates_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<MusicServerType>("type");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("subsonic bare host")
            << u"music.lan"_s << MusicServerType::subsonic
            << QStringList{u"http://music.lan"_s, u"http://music.lan:4040"_s,
                           u"https://music.lan"_s};
        QTest::newRow("jellyfin bare host: both schemes get their port")
            << u"music.lan"_s << MusicServerType::jellyfin
            << QStringList{u"http://music.lan"_s, u"http://music.lan:8096"_s,
                           u"https://music.lan"_s, u"https://music.lan:8920"_s};
        QTest::newRow("explicit port adds nothing")
            << u"10.0.0.2:4533"_s << MusicServerType::navidrome
            << QStringList{u"http://10.0.0.2:4533"_s, u"https://10.0.0.2:4533"_s};
        QTest::newRow("http address alone")
            << u"http://nas.local"_s << MusicServerType::audioStation
            << QStringList{u"http://nas.local"_s, u"http://nas.local:5000"_s};
        QTest::newRow("https address alone")
            << u"https://plex.example"_s << MusicServerType::plex
            << QStringList{u"https://plex.example"_s, u"https://plex.example:8443"_s};
        QTest::newRow("upper-case scheme has a scheme")
            << u"HTTP://box:4040"_s << MusicServerType::subsonic
            << QStringList{u"HTTP://box:4040"_s};
        QTest::newRow("host starting with http has none")
            << u"httpbox.lan"_s << MusicServerType::navidrome
            << QStringList{u"http://httpbox.lan"_s, u"http://httpbox.lan:4533"_s,
                           u"https://httpbox.lan"_s};
        QTest::newRow("subsonic bare ip")
            << u"192.168.1.2"_s << MusicServerType::subsonic
            << QStringList{u"http://192.168.1.2"_s, u"http://192.168.1.2:4040"_s,
                           u"https://192.168.1.2"_s};
        QTest::newRow("jellyfin bare ip")
            << u"192.168.1.2"_s << MusicServerType::jellyfin
            << QStringList{u"http://192.168.1.2"_s, u"http://192.168.1.2:8096"_s,
                           u"https://192.168.1.2"_s, u"https://192.168.1.2:8920"_s};
        QTest::newRow("audio station bare ip")
            << u"192.168.1.2"_s << MusicServerType::audioStation
            << QStringList{u"http://192.168.1.2"_s, u"http://192.168.1.2:5000"_s,
                           u"https://192.168.1.2"_s, u"https://192.168.1.2:5001"_s};
        QTest::newRow("navidrome http with port")
            << u"http://192.168.1.2:4533"_s << MusicServerType::navidrome
            << QStringList{u"http://192.168.1.2:4533"_s};
        QTest::newRow("navidrome https: its default port is the scheme's")
            << u"https://music.example/nd"_s << MusicServerType::navidrome
            << QStringList{u"https://music.example/nd"_s};
        QTest::newRow("path is not repeated on the default port")
            << u"http://box/music"_s << MusicServerType::subsonic
            << QStringList{u"http://box/music"_s, u"http://box:4040"_s};
        QTest::newRow("unparsable host")
            << u"bad host"_s << MusicServerType::subsonic << QStringList{};
        QTest::newRow("unparsable port")
            << u"box:99999999"_s << MusicServerType::jellyfin << QStringList{};
        QTest::newRow("blank") << u"  "_s << MusicServerType::subsonic << QStringList{};
        QTest::newRow("scheme without host")
            << u"http://"_s << MusicServerType::subsonic << QStringList{};
    }

    void loginUrlCandidates()
    {
        QFETCH(QString, address);
        QFETCH(MusicServerType, type);
        QFETCH(QStringList, expected);
        QCOMPARE(::loginUrlCandidates(address, type), expected);
    }

    void folderChain_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QList<FolderStep>>("expected");
        QTest::newRow("backslashes")
            << u"a\\b\\c.mp3"_s
            << QList<FolderStep>{{u"a"_s, u"a"_s, std::nullopt}, {u"a/b"_s, u"b"_s, u"a"_s}};
        QTest::newRow("absolute") << u"/music/x.mp3"_s
                                  << QList<FolderStep>{{u"/"_s, u"/"_s, std::nullopt},
                                                       {u"/music"_s, u"music"_s, u"/"_s}};
        QTest::newRow("bare file")
            << u"x.mp3"_s << QList<FolderStep>{{u"."_s, u"."_s, std::nullopt}};
        QTest::newRow("file at the root")
            << u"/x.mp3"_s << QList<FolderStep>{{u"/"_s, u"/"_s, std::nullopt}};
        QTest::newRow("doubled separators")
            << u"a//b///c.flac"_s
            << QList<FolderStep>{{u"a"_s, u"a"_s, std::nullopt}, {u"a/b"_s, u"b"_s, u"a"_s}};
        QTest::newRow("empty") << QString() << QList<FolderStep>{};
    }

    void folderChain()
    {
        QFETCH(QString, path);
        QFETCH(QList<FolderStep>, expected);
        QCOMPARE(SyncRules::folderChainOfPath(path), expected);
    }

    void incrementalStartAndPages()
    {
        QCOMPARE(SyncRules::incrementalSongStart(0), 0);
        QCOMPARE(SyncRules::incrementalSongStart(499), 0);
        QCOMPARE(SyncRules::incrementalSongStart(1234), 1000);
        QCOMPARE(SyncRules::incrementalSongStart(1500), 1500);
        QCOMPARE(SyncRules::pageStarts(1000, 3500), (QList<int>{1000, 1500, 2000, 2500, 3000}));
        QCOMPARE(SyncRules::pageStarts(0, 2500), (QList<int>{0, 500, 1000, 1500, 2000}));
    }

    void decideSync_data()
    {
        QTest::addColumn<bool>("force");
        QTest::addColumn<bool>("incremental");
        QTest::addColumn<int>("server");
        QTest::addColumn<int>("local");
        QTest::addColumn<SyncDecision>("expected");
        QTest::newRow("equal counts") << false << true << 10 << 10 << SyncDecision::upToDate;
        QTest::newRow("more local") << false << true << 10 << 12 << SyncDecision::upToDate;
        QTest::newRow("server ahead") << false << true << 3000 << 1234 << SyncDecision::run;
        QTest::newRow("both empty still run") << false << true << 0 << 0 << SyncDecision::run;
        QTest::newRow("incremental off")
            << false << false << 3000 << 1 << SyncDecision::incrementalOff;
        QTest::newRow("forced, incremental off") << true << false << 5 << 5 << SyncDecision::run;
        QTest::newRow("forced with fewer on server") << true << true << 1 << 9 << SyncDecision::run;
    }

    void decideSync()
    {
        QFETCH(bool, force);
        QFETCH(bool, incremental);
        QFETCH(int, server);
        QFETCH(int, local);
        QFETCH(SyncDecision, expected);
        QCOMPARE(SyncRules::decideSync(force, incremental, server, local), expected);
    }

    void removeIds()
    {
        Song withEntryId;
        withEntryId.id = u"s1"_s;
        withEntryId.removeId = u"entry-9"_s;
        Song withoutEntryId;
        withoutEntryId.id = u"s2"_s;

        for (MusicServerType type : {MusicServerType::subsonic, MusicServerType::navidrome})
            QCOMPARE(SyncRules::playlistEntryRemoveId(type, 2, withEntryId), u"2"_s);
        for (MusicServerType type : {MusicServerType::jellyfin, MusicServerType::emby,
                                     MusicServerType::audioStation, MusicServerType::plex}) {
            QCOMPARE(SyncRules::playlistEntryRemoveId(type, 2, withEntryId), u"entry-9"_s);
            QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                                     SyncRules::playlistEntryRemoveId(type, 0, withoutEntryId));
        }
    }
};

VELLORIA_TEST_MAIN(TestSyncRules)
#include "tst_syncrules.moc"
