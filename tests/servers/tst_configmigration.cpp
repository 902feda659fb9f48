/*
 * Puts server records of the old one-server form into the preferences, loads the settings and
 * checks what the migration made of them. A test sets raw preference values, calls load() and
 * reads the outcome through AppSettings, the memory secret store or the bytes of the preferences
 * file. Those three are shared by the whole process, so init() empties them before every test
 * function and data row. initTestCase() installs the server load and the migrations once, ahead of
 * the first load().
 */
#include "core/appruntime.h"
#include "core/appsettings.h"
#include "core/secretvault.h"
#include "core/settingsstore.h"
#include "logcapture.h"
#include "servers/configmigration.h"
#include "servers/musicserversettings.h"
#include "servers/musicserverstore.h"
#include "testenvironment.h"

#include <QFile>
#include <QSettings>

#include <QCoroTask>

using namespace Qt::StringLiterals;

namespace {

// An old "library_settings" text from the fields given with single quotes
// (turned into JSON here) and the two times every written text holds.
QString j(const char *fields)
{
    // mid(1) drops the opening brace of the given fields, because the two times in front already
    // open the object: {'apiType':0} ends as
    // {"lastScanTime":...,"lastFetchedTime":...,"apiType":0}. The fields must start with a brace
    // and hold at least one entry, or a comma would stand before the closing brace. No value may
    // contain an apostrophe.
    return QString::fromUtf8(
        "{\"lastScanTime\":\"2023-01-01 00:00:00\",\"lastFetchedTime\":\"2023-01-01 00:00:00\"," +
        QByteArray(fields).replace('\'', '"').mid(1));
}

MemorySecretStore &memoryStore()
{
    // The cast is unchecked and holds because init() puts a MemorySecretStore in place before each
    // test.
    return static_cast<MemorySecretStore &>(secretVault().store());
}

QByteArray iniFile()
{
    // Reads the bytes on disk, not the values the open preferences hold in memory, so a check sees
    // what was written out. A file that can't be opened reads as empty.
    QFile file(preferences()->fileName());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void load()
{
    // Loading is a coroutine; waitFor runs the event loop until it has finished, so callers can
    // check the result at once.
    QCoro::waitFor(loadSettings());
}

void restart()
{
    // The state in memory is dropped before the preferences are opened and loaded again. The
    // secret store stays in place, as the secrets of the first load have to be found again.
    closePreferencesForTests();
    AppSettings::resetForTests();
    openPreferences();
    load();
}

CredentialSecrets withPassword(const QString &password)
{
    CredentialSecrets secrets;
    secrets.password = password;
    return secrets;
}

std::shared_ptr<ServerConfig> onlyServer()
{
    const auto &servers = AppSettings::musicServer().servers();
    // Both an empty list and two or more servers give null, so a non-null result also proves the
    // count.
    return servers.size() == 1 ? servers.first() : nullptr;
}

} // namespace

class TestConfigMigration : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        AppRuntime::setPackageInfo({u"1.0.0"_s, u"1"_s});
        installMusicServerLoad();
        installConfigMigrations();
    }

    void init()
    {
        closePreferencesForTests();
        AppSettings::resetForTests();
        setSecretStore(std::make_unique<MemorySecretStore>());
        openPreferences();
        // The file may still hold the keys of an earlier test. clear() removes them and sync()
        // writes that out, so iniFile() starts without them too.
        preferences()->clear();
        preferences()->sync();
    }

    void oldRecordBecomesOneServer_data()
    {
        QTest::addColumn<QString>("old");
        QTest::addColumn<int>("type");
        QTest::addColumn<QStringList>("hosts");
        QTest::addColumn<CredentialSecrets>("secrets");
        QTest::addColumn<std::optional<QString>>("userId");

        QTest::newRow("subsonic with a backup line")
            << j("{'apiType':0,'mainHost':'http://a/','bakHost':'http://b/','username':'ann',"
                 "'password':'pw-x','loginInfo':{'x':'y'}}")
            << int(MusicServerType::subsonic) << QStringList{u"http://a/"_s, u"http://b/"_s}
            << withPassword(u"pw-x"_s) << std::optional<QString>();
        // A backup host of two spaces counts as none, and the remaining line gains the slash at
        // its end. With no password in the record the expected secrets are empty.
        QTest::newRow("blank backup line, line without its slash")
            << j("{'apiType':0,'mainHost':'http://a:4040','bakHost':'  ','username':'ann'}")
            << int(MusicServerType::subsonic) << QStringList{u"http://a:4040/"_s}
            << CredentialSecrets() << std::optional<QString>();
        // The login answer's s, t and u fill the salt, the token and the token's own username.
        // That name is ann2 here while the account's is ann, so mixing the two up would fail the
        // comparison.
        CredentialSecrets navidrome = withPassword(u"pw-x"_s);
        navidrome.navidromeToken = NavidromeToken();
        navidrome.navidromeToken->subsonicSalt = u"salt1"_s;
        navidrome.navidromeToken->subsonicToken = u"tok1"_s;
        navidrome.navidromeToken->username = u"ann2"_s;
        CredentialSecrets jellyfin = withPassword(u"pw-x"_s);
        jellyfin.token = u"jt"_s;
        CredentialSecrets audioStation = withPassword(u"pw-x"_s);
        audioStation.cookies = u"id=abc"_s;
        audioStation.audioStationToken = AudioStationToken{QString(), u"dev9"_s};

        QTest::newRow("navidrome login answer")
            << j("{'apiType':1,'mainHost':'http://nd/','username':'ann','password':'pw-x',"
                 "'loginInfo':{'s':'salt1','t':'tok1','u':'ann2'}}")
            << int(MusicServerType::navidrome) << QStringList{u"http://nd/"_s} << navidrome
            << std::optional<QString>();
        QTest::newRow("jellyfin session")
            << j("{'apiType':2,'mainHost':'http://jf/','username':'ann','password':'pw-x',"
                 "'loginInfo':{'Token':'jt','UserId':'u7'}}")
            << int(MusicServerType::jellyfin) << QStringList{u"http://jf/"_s} << jellyfin
            << std::optional(u"u7"_s);
        QTest::newRow("audio station cookies and device")
            << j("{'apiType':4,'mainHost':'http://ds/','username':'ann','password':'pw-x',"
                 "'synoConnectId':'qc1','loginInfo':{'cookies':'id=abc','deviceId':'dev9'}}")
            << int(MusicServerType::audioStation) << QStringList{u"http://ds/"_s} << audioStation
            << std::optional<QString>();
        QTest::newRow("plex keeps no login answer")
            << j("{'apiType':5,'mainHost':'http://px/','username':'ann','password':'pw-x',"
                 "'loginInfo':{'token':'pt'}}")
            << int(MusicServerType::plex) << QStringList{u"http://px/"_s} << withPassword(u"pw-x"_s)
            << std::optional<QString>();
    }

    void oldRecordBecomesOneServer()
    {
        QFETCH(QString, old);
        QFETCH(int, type);
        QFETCH(QStringList, hosts);
        QFETCH(CredentialSecrets, secrets);
        QFETCH(std::optional<QString>, userId);
        preferences()->setValue(u"library_settings"_s, old);
        load();

        QCOMPARE(AppSettings::configVersion(), 1);
        QCOMPARE(preferences()->value(u"version"_s).toInt(), 1);
        const auto server = onlyServer();
        QVERIFY(server);
        QCOMPARE(int(server->serverType), type);
        QCOMPARE(server->hosts, hosts);
        QCOMPARE(AppSettings::musicServer().currentServerConfig(), server);
        const auto credential = server->currentCredential();
        QVERIFY(credential);
        QCOMPARE(credential->secrets(), secrets);
        QCOMPARE(credential->userId, userId);

        // The secrets moved to the secure store and left the preferences.
        const QString key = credentialSecretsKey(server->id(), credential->username);
        QCOMPARE(memoryStore().entries().value(key), credentialSecretsToJson(secrets));
        // An empty password is skipped because contains() is true for an empty text.
        if (!secrets.password.isEmpty())
            QVERIFY(!iniFile().contains(secrets.password.toUtf8()));
        QVERIFY(!iniFile().contains("loginInfo"));

        // The next start reads the same server back and converts nothing again.
        const QString id = server->id();
        restart();
        QCOMPARE(AppSettings::musicServer().servers().size(), 1);
        QCOMPARE(onlyServer()->id(), id);
        QCOMPARE(onlyServer()->currentCredential()->secrets(), secrets);
    }

    void oldRecordFieldsAreCarried()
    {
        preferences()->setValue(u"library_settings"_s,
                                j("{'apiType':4,'mainHost':'http://ds/','synoConnectId':'qc1'}"));
        load();
        // The record names neither user nor password nor login answer. The server still gets a
        // credential, with both texts empty, the synoConnectId as qcId and no token.
        const auto credential = onlyServer()->currentCredential();
        QCOMPARE(credential->username, QString());
        QCOMPARE(credential->password, QString());
        QCOMPARE(credential->qcId, std::optional(u"qc1"_s));
        QVERIFY(!credential->audioStationToken);
    }

    void nothingToConvert_data()
    {
        QTest::addColumn<QString>("old");
        QTest::addColumn<int>("version");
        // Version 0 in this table means that no version is written before the load.
        QTest::newRow("no old record") << QString() << 0;
        QTest::newRow("blank main host") << j("{'apiType':0,'mainHost':' ','username':'a'}") << 0;
        // This record could be converted; the stored version 1 alone keeps it from becoming a
        // server.
        QTest::newRow("version 1 already")
            << j("{'apiType':0,'mainHost':'http://a/','username':'a','password':'pw-x'}") << 1;
    }

    void nothingToConvert()
    {
        QFETCH(QString, old);
        QFETCH(int, version);
        LogCapture log;
        if (!old.isEmpty())
            preferences()->setValue(u"library_settings"_s, old);
        if (version)
            preferences()->setValue(u"version"_s, version);
        load();
        QVERIFY(AppSettings::musicServer().servers().isEmpty());
        QCOMPARE(readConfigVersion(), 1);
        // The upgrade message must be there when the load began without a version and must be
        // missing when it began at 1. The version ends at 1 in every row, even without a server.
        QCOMPARE(log.contains(u"升级配置文件版本 0 -> 1"_s), version == 0);
    }

    void incompleteLoginAnswerIsSkipped_data()
    {
        QTest::addColumn<QString>("old");
        QTest::addColumn<QString>("missing");
        QTest::newRow("navidrome without t")
            << j("{'apiType':1,'mainHost':'http://nd/','username':'ann','password':'pw-x',"
                 "'loginInfo':{'s':'salt1','u':'ann'}}")
            << u"t"_s;
        // The key is there but holds null, which counts as missing because it is not a text.
        QTest::newRow("navidrome u not a text")
            << j("{'apiType':1,'mainHost':'http://nd/','username':'ann','password':'pw-x',"
                 "'loginInfo':{'s':'salt1','t':'tok1','u':null}}")
            << u"u"_s;
        QTest::newRow("audio station without deviceId")
            << j("{'apiType':4,'mainHost':'http://ds/','username':'ann','password':'pw-x',"
                 "'loginInfo':{'cookies':'id=abc'}}")
            << u"deviceId"_s;
    }

    void incompleteLoginAnswerIsSkipped()
    {
        QFETCH(QString, old);
        QFETCH(QString, missing);
        LogCapture log;
        preferences()->setValue(u"library_settings"_s, old);
        load();

        const auto server = onlyServer();
        QVERIFY(server);
        const auto credential = server->currentCredential();
        QCOMPARE(credential->username, u"ann"_s);
        QCOMPARE(credential->password, u"pw-x"_s);
        // The answer is dropped as a whole, even though the salt or the cookies were there; the
        // account and its password are carried over and the version still moves to 1.
        QVERIFY(!credential->navidromeToken);
        QVERIFY(!credential->audioStationToken);
        QCOMPARE(AppSettings::configVersion(), 1);
        QVERIFY(log.contains(u"旧配置的登录信息缺少 "_s + missing));
        // Values of the old answer are secrets: never in the log.
        QVERIFY(!log.contains(u"salt1"_s));
        QVERIFY(!log.contains(u"id=abc"_s));
    }

    void otherServersAreKept()
    {
        const auto existing =
            ServerConfig::create(QList<ServerCredential>{ServerCredential(u"bob"_s)},
                                 QStringList{u"http://old/"_s}, MusicServerType::emby);
        MusicServerSettings registry(u"d"_s, u"Velloria"_s, u"1"_s, u"x"_s, u"n"_s, u""_s,
                                     {existing});
        preferences()->setValue(u"music_server"_s, QString::fromUtf8(registry.toJson()));
        preferences()->setValue(u"library_settings"_s,
                                j("{'apiType':0,'mainHost':'http://a/','username':'ann'}"));
        load();
        const auto &servers = AppSettings::musicServer().servers();
        QCOMPARE(servers.size(), 2);
        // The converted server is added at the end and leaves the current server as it was. With
        // no other server it becomes the current one, as oldRecordBecomesOneServer() checks.
        QCOMPARE(servers.at(0)->id(), existing->id());
        QCOMPARE(AppSettings::musicServer().currentServerConfig()->id(), existing->id());
        QCOMPARE(servers.at(1)->hosts, QStringList{u"http://a/"_s});
    }
};

VELLORIA_TEST_MAIN(TestConfigMigration)
#include "tst_configmigration.moc"
