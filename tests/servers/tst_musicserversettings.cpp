/*
 * Checks how the registry of music servers is read from JSON, written back and changed in memory.
 * Text goes through readMusicServerSettings into a registry that owns server configs, which in
 * turn own credentials, and toJson has to give the stored text back. Secrets take another path:
 * they stay out of that text and live in the secret store under a key made from server id and user
 * name. The remaining tests cover which server is current, when a change is reported, who owns
 * what, and what a password change keeps. A fresh in-memory secret store is set before each test.
 */
#include "core/appsettings.h"
#include "core/secretvault.h"
#include "servers/musicserversettings.h"
#include "testenvironment.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace {

// JSON fixtures are written with single quotes, which this turns into JSON.
QByteArray j(const char *text)
{
    // Each single quote is replaced, so a fixture passed through here cannot contain an apostrophe
    // in a value.
    return QByteArray(text).replace('\'', '"');
}

// Two servers, Plex resources, a status read and non-ASCII text, exactly as
// the registry writes them.
const QByteArray registryText = j(
    "{'deviceId':'Ab3dEf6hIj9kLm2nOp5qRs8t','clientName':'Velloria','clientVersion':'1.0.0','"
    "device':'ThinkPad','deviceName':'客厅电脑','osVersion':'','currentServerId':'s2','servers':[{'"
    "id':'s1','serverType':1,'hosts':['http://a.lan:4533/','http://b.example/"
    "'],'credentials':[{'username':'alice','qcId':null,'userId':null}],'selectedPlexResourceName':"
    "null,'plexResources':null,'username':'alice','info':{'status':'ok','version':'1.16.1','type':'"
    "navidrome','serverVersion':'0.52.0','scanStatus':{'scanning':false,'count':12,'folderCount':3,"
    "'lastScan':1700000000000}}},{'id':'s2','serverType':5,'hosts':['http://192.168.1.2:32400/"
    "'],'credentials':[{'username':'bob@example.org','qcId':null,'userId':'u7'}],'"
    "selectedPlexResourceName':'Home','plexResources':[{'relay':false,'owned':true,'"
    "clientIdentifier':'cid','name':'Home','sourceTitle':'','provides':'server','createdAt':"
    "1600000000000,'device':'PC','product':'Media "
    "Server','productVersion':'1.40','platform':'Linux','platformVersion':'6.1','httpsRequired':"
    "false,'lastSeenAt':1700000000123,'ownerId':'','home':false,'presence':true,'"
    "dnsRebindingProtection':false,'natLoopbackSupported':true,'publicAddressMatches':true,'"
    "connections':[{'protocol':'http','address':'192.168.1.2','port':32400,'uri':'http://"
    "192.168.1.2:32400','local':true,'relay':false,'ipv6':false}]}],'username':'bob@example.org','"
    "info':null}]}");

// Gives a config with a known id and one credential, so its secret key can be computed in a test.
// With the default user, server "a" belongs to credentialSecretsKey("a", "u").
std::shared_ptr<ServerConfig> server(const QString &id, const QString &user = u"u"_s)
{
    return ServerConfig::create(QList{ServerCredential(user, u"pw"_s)}, QStringList{u"http://h/"_s},
                                MusicServerType::subsonic, std::nullopt, std::nullopt, std::nullopt,
                                std::nullopt, id);
}

// The cast is valid only because init installs a MemorySecretStore; a test that sets another kind
// of store must not call this.
MemorySecretStore &memoryStore()
{
    return static_cast<MemorySecretStore &>(secretVault().store());
}

} // namespace

class TestMusicServerSettings : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Replaces the store each time, so entries left by one test are not found by the next.
    void init() { setSecretStore(std::make_unique<MemorySecretStore>()); }

    // Reads the full fixture, samples values from each level of nesting, and then writes it back.
    // The last comparison is on bytes, so key order, explicit nulls and unescaped Chinese text all
    // count.
    void storedTextRoundTripsByteForByte()
    {
        const MusicServerSettingsRead read = readMusicServerSettings(registryText);
        const MusicServerSettings &registry = *read.settings;
        // The fixture holds no password or token, so there is nothing to move to the secret store.
        QVERIFY(read.legacySecretItems.isEmpty());
        QCOMPARE(registry.deviceName, u"客厅电脑"_s);
        QCOMPARE(registry.servers().size(), 2);
        QCOMPARE(registry.currentServerConfig()->id(), u"s2"_s);
        const auto plex = registry.currentServerConfig();
        QCOMPARE(plex->serverType, MusicServerType::plex);
        QCOMPARE(plex->currentCredential()->userId, std::optional(u"u7"_s));
        QCOMPARE(plex->plexResources->first().connections.first().port, 32400);
        // Reading must also set the back links: credential to config, and config to registry.
        // These are raw pointers, compared by identity.
        QCOMPARE(plex->owner(), &registry);
        QCOMPARE(plex->currentCredential()->owner(), plex.get());
        const auto first = registry.servers().first();
        QCOMPARE(first->info->scanStatus->lastScan,
                 std::optional(QDateTime::fromMSecsSinceEpoch(1700000000000)));
        QCOMPARE(registry.toJson(), registryText);
    }

    // Fills in secrets after reading, then checks that the settings text does not change and that
    // the separate store entry holds them and can be read back.
    void noSecretInTheTextAndEntriesInTheStore()
    {
        auto registry = musicServerSettingsFromJson(registryText);
        // This is the registry's own credential and not a copy; otherwise the secrets set below
        // could never show up in toJson and the check would prove nothing.
        const auto credential = registry->server(u"s1"_s)->currentCredential();
        credential->password = u"hunter2"_s;
        credential->token = u"tok"_s;
        credential->navidromeToken =
            NavidromeToken{u"id"_s, true, u"n"_s, u"salt"_s, u"t"_s, u"jwt"_s, u"alice"_s};
        QCOMPARE(registry->toJson(), registryText);
        const QByteArray entry = credentialSecretsToJson(credential->secrets());
        // Secrets that are not set are written as null rather than left out.
        QCOMPARE(
            entry,
            j("{'password':'hunter2','otpCode':null,'token':'tok','cookies':null,'navidromeToken':{"
              "'id':'id','isAdmin':true,'name':'n','subsonicSalt':'salt','subsonicToken':'t','"
              "token':'jwt','username':'alice'},'audioStationToken':null}"));
        QCOMPARE(credentialSecretsFromJson(entry), credential->secrets());
        // Id and user name both go into the key, and neither can fake the other.
        QCOMPARE(credentialSecretsKey(u"s1"_s, u"alice"_s), u"music_server/s1/alice"_s);
        // Joined with plain slashes, both pairs would give music_server/a/b/c, and two accounts
        // would share one entry.
        QVERIFY(credentialSecretsKey(u"a/b"_s, u"c"_s) != credentialSecretsKey(u"a"_s, u"b/c"_s));
    }

    // Older texts carry the secrets inline. Reading puts them into the credentials and also lists
    // them under their store key, so that a caller can move them, and writing the registry again
    // drops them.
    void textsFromBeforeTheSecureStoreGiveTheirSecrets()
    {
        // Optional parts are left out on purpose: osVersion, currentServerId, the server's own
        // username and all fields of the second credential.
        const QByteArray text =
            j("{'deviceId':'d','clientName':'c','clientVersion':'v','device':'x','deviceName':'n','"
              "servers':[{'id':'s1','serverType':4,'hosts':[],'credentials':[{'username':'u','"
              "password':'pw','cookies':'id=1','audioStationToken':{'sid':'S','did':'D'}},{}]}]}");
        const MusicServerSettingsRead read = readMusicServerSettings(text);
        const auto config = read.settings->server(u"s1"_s);
        const auto u = config->credential(u"u"_s);
        QCOMPARE(u->password, u"pw"_s);
        QCOMPARE(u->cookies, std::optional(u"id=1"_s));
        QCOMPARE(u->audioStationToken, std::optional(AudioStationToken{u"S"_s, u"D"_s}));
        // Only the account with real secrets is listed; the empty second credential adds no key.
        QCOMPARE(read.legacySecretItems.keys(), QList{credentialSecretsKey(u"s1"_s, u"u"_s)});
        // A credential object without user name or password reads as "" and "".
        const auto empty = config->credential(QString());
        QVERIFY(empty);
        QCOMPARE(empty->password, QString());
        QCOMPARE(read.settings->osVersion, QString());
        // The text names no current server, so the first one takes that place.
        QCOMPARE(read.settings->currentServerId(), std::optional(u"s1"_s));
        QVERIFY(!read.settings->toJson().contains("pw"));
    }

    void plexAccessTokensAreNeverWritten()
    {
        QByteArray text = registryText;
        // Slips a token into the Plex resource and changes nothing else. The expected output can
        // therefore be registryText itself, which has no token.
        text.replace(j("{'relay':false,'owned':true"),
                     j("{'accessToken':'plex-secret','relay':false,'owned':true"));
        const MusicServerSettingsRead read = readMusicServerSettings(text);
        // Tells the caller that the text held a token, although the token is also available in
        // memory and toJson leaves it out.
        QVERIFY(read.heldPlexAccessTokens);
        QCOMPARE(read.settings->server(u"s2"_s)->plexResources->first().accessToken,
                 u"plex-secret"_s);
        QCOMPARE(read.settings->toJson(), registryText);
    }

    void unreadableTexts_data()
    {
        QTest::addColumn<QByteArray>("text");
        // The required device fields without braces, so that a row can put its own server list
        // behind them.
        const QByteArray ids =
            j("'deviceId':'d','clientName':'c','clientVersion':'v','device':'x','deviceName':'n'");
        QTest::newRow("no JSON") << "{\"deviceId\":"_ba;
        QTest::newRow("a list") << "[]"_ba;
        QTest::newRow("no device name")
            << j("{'deviceId':'d','clientName':'c','clientVersion':'v','device':'x'}");
        QTest::newRow("device id a number") << (j("{'deviceId':1,") + ids.mid(14) + "}");
        // A number outside the known kinds must be refused and not cast to an enum value that has
        // no meaning.
        QTest::newRow("server kind 6")
            << ("{" + ids + j(",'servers':[{'id':'s','username':'u','serverType':6}]}"));
        // The digit 1 is a valid kind, but as text it is still rejected: types are not converted
        // while reading.
        QTest::newRow("server kind as text")
            << ("{" + ids + j(",'servers':[{'id':'s','username':'u','serverType':'1'}]}"));
        // A server without a credentials list must bring both id and username. These two rows each
        // lack one of them, while lastScanForms reads a server that has both.
        QTest::newRow("no account, no id") << ("{" + ids + j(",'servers':[{'username':'u'}]}"));
        QTest::newRow("no account, no user") << ("{" + ids + j(",'servers':[{'id':'s'}]}"));
        QTest::newRow("host not a text")
            << ("{" + ids + j(",'servers':[{'id':'s','username':'u','hosts':[1]}]}"));
        // One bad Plex resource makes the whole text unreadable; it is not skipped.
        QTest::newRow("resource without name")
            << ("{" + ids + j(",'servers':[{'id':'s','username':'u','plexResources':[{}]}]}"));
        QTest::newRow("scan status without count")
            << ("{" + ids +
                j(",'servers':[{'id':'s','username':'u','info':{'scanStatus':{'scanning':true}}}]"
                  "}"));
    }

    void unreadableTexts()
    {
        QFETCH(QByteArray, text);
        // Only the base class is asked for, so the reader is free to throw different exception
        // types for syntax and content errors.
        QVERIFY_THROWS_EXCEPTION(std::exception, readMusicServerSettings(text));
    }

    // The text breaks off right behind a password. The error text may end up in a log, so it must
    // not repeat any of the input near the fault.
    void errorsNeverQuoteTheText()
    {
        try {
            readMusicServerSettings(j("{'deviceId':'d','servers':[{'password':'hunter2',"));
            QFAIL("read a broken text");
        } catch (const std::exception &e) {
            QVERIFY(!QByteArray(e.what()).contains("hunter2"));
        }
    }

    void lastScanForms_data()
    {
        QTest::addColumn<QByteArray>("lastScan");
        QTest::addColumn<QDateTime>("expected");
        // All three valid forms name this instant: 23:13:20.500 at +01:00 is 22:13:20.500 UTC,
        // which is 1700000000500 ms after the epoch.
        const QDateTime instant = QDateTime::fromMSecsSinceEpoch(1700000000500);
        QTest::newRow("ISO text with zone") << "\"2023-11-14T23:13:20.500+01:00\""_ba << instant;
        QTest::newRow("UTC text") << "\"2023-11-14T22:13:20.500Z\""_ba << instant;
        QTest::newRow("milliseconds") << "1700000000500"_ba << instant;
        // Unlike a missing required field, a last scan that cannot be understood only loses the
        // date; the rest of the text is still read.
        QTest::newRow("no date") << "\"yesterday\""_ba << QDateTime();
        QTest::newRow("null") << "null"_ba << QDateTime();
        QTest::newRow("a boolean") << "true"_ba << QDateTime();
    }

    void lastScanForms()
    {
        QFETCH(QByteArray, lastScan);
        QFETCH(QDateTime, expected);
        // The value is spliced in as raw JSON, which is why the text rows bring their own double
        // quotes and the number does not.
        const QByteArray text =
            j("{'deviceId':'d','clientName':'c','clientVersion':'v','device':'x','deviceName':'n','"
              "servers':[{'id':'s','username':'u','info':{'scanStatus':{'scanning':true,'count':1,'"
              "folderCount':0,'lastScan':") +
            lastScan + "}}}]}";
        const auto registry = musicServerSettingsFromJson(text);
        const auto read = registry->server(u"s"_s)->info->scanStatus->lastScan;
        // Having no value and having an invalid date count as the same result here.
        QCOMPARE(read.value_or(QDateTime()), expected);
        // QDateTime compares instants whatever the time zone, so the comparison above would not
        // notice a wrong time spec.
        if (read)
            QCOMPARE(read->timeSpec(), Qt::LocalTime);
    }

    // Walks one registry through adding, replacing and removing, and checks after the steps which
    // server is current. The save counter runs along to show that real changes are reported once
    // each.
    void currentServerFollowsMembership()
    {
        MusicServerSettings registry(u"d"_s, u"c"_s, u"v"_s, u"x"_s, u"n"_s, u"o"_s, {},
                                     u"ghost"_s);
        QVERIFY(!registry.currentServerId()); // no servers: none, whatever was given
        int saves = 0;
        // Set after construction, so the counter starts with the first add.
        registry.onChanged = [&] { ++saves; };

        registry.addServerConfig(server(u"a"_s)); // none current: current without the flag
        QCOMPARE(*registry.currentServerId(), u"a"_s);
        registry.addServerConfig(server(u"b"_s));
        registry.addServerConfig(server(u"c"_s), true);
        QCOMPARE(*registry.currentServerId(), u"c"_s);
        // Three adds, three saves: making a server current in the same call does not report a
        // second time.
        QCOMPARE(saves, 3);

        auto replacement = server(u"b"_s, u"other"_s);
        registry.addServerConfig(replacement); // same id: replaced in its place
        QCOMPARE(registry.servers().size(), 3);
        // The replacement sits at index 1, where the old "b" was, and no fourth server was added.
        QCOMPARE(registry.servers().at(1), replacement);

        registry.removeServerConfig(u"unknown"_s);
        // Four saves come from the three adds and the replacement; removing an unknown id changes
        // nothing and so reports nothing.
        QCOMPARE(saves, 4);
        registry.removeServerConfig(u"c"_s); // current gone: the earlier-added of the two
        QCOMPARE(*registry.currentServerId(), u"a"_s);
        registry.removeServerConfig(u"b"_s);
        registry.removeServerConfig(u"a"_s);
        QVERIFY(!registry.currentServerId());
        QVERIFY(!registry.currentServerConfig());
        // Four adds or replacements plus three removals that found their server make 7.
        QCOMPARE(saves, 7);
    }

    // Both servers have the same user name, so this also shows that the server id in the key
    // decides which entry goes and that the entry of "b" stays.
    void removingAServerDeletesItsSecrets()
    {
        MusicServerSettings registry(u"d"_s, u"c"_s, u"v"_s, u"x"_s, u"n"_s, u"o"_s,
                                     {server(u"a"_s), server(u"b"_s)});
        memoryStore().entries().insert(credentialSecretsKey(u"a"_s, u"u"_s), "{}");
        memoryStore().entries().insert(credentialSecretsKey(u"b"_s, u"u"_s), "{}");
        registry.removeServerConfig(u"a"_s);
        QCOMPARE(memoryStore().entries().keys(), QList{credentialSecretsKey(u"b"_s, u"u"_s)});
    }

    // Without a given id, one is made of twelve letters or digits, an underscore and the user name
    // of the first credential; the second credential plays no part.
    void defaultIdAndUser()
    {
        const auto config =
            ServerConfig::create(QList{ServerCredential(u"alice"_s), ServerCredential(u"bob"_s)},
                                 QStringList(), MusicServerType::jellyfin);
        QVERIFY(QRegularExpression(u"^[A-Za-z0-9]{12}_alice$"_s).match(config->id()).hasMatch());
        QCOMPARE(config->username, u"alice"_s);
        // User name and id are taken from a credential when missing, and a server needs at least
        // one account, so an empty list is refused even with a user name given.
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument,
                                 ServerConfig(QList<ServerCredential>(), QStringList(),
                                              MusicServerType::subsonic, u"u"_s));
    }

    // The owner is a raw back pointer that may be set once. Adding a config to a second registry
    // leaves the first owner in place without an error, while calling setOwner directly throws.
    void ownersAreSetOnce()
    {
        MusicServerSettings first(u"d"_s, u"c"_s, u"v"_s, u"x"_s, u"n"_s, u"o"_s);
        MusicServerSettings second(u"d"_s, u"c"_s, u"v"_s, u"x"_s, u"n"_s, u"o"_s);
        const auto config = server(u"a"_s);
        first.addServerConfig(config);
        second.addServerConfig(config); // an owner already set is kept
        QCOMPARE(config->owner(), &first);
        QVERIFY_THROWS_EXCEPTION(std::logic_error, config->setOwner(&second));
        // Throws even though the config already is this credential's owner: setting the same owner
        // again is not allowed either.
        QVERIFY_THROWS_EXCEPTION(std::logic_error,
                                 config->currentCredential()->setOwner(config.get()));
    }

    // Only the current account, alice, gets the new password. Her qcId and one-time code are kept,
    // but token, user id and Audio Station token are dropped, as they came from a login with the
    // old password.
    void changePasswordCopies()
    {
        ServerCredential alice(u"alice"_s, u"old"_s);
        alice.qcId = u"qc"_s;
        alice.otpCode = u"123456"_s;
        alice.token = u"tok"_s;
        alice.userId = u"id"_s;
        alice.audioStationToken = AudioStationToken{u"s"_s, u"d"_s};
        const auto config = ServerConfig::create(QList{alice, ServerCredential(u"bob"_s, u"b"_s)},
                                                 QStringList(), MusicServerType::audioStation);
        const QList<ServerCredential> copies = config->credentialsWithPassword(u"new"_s);
        QCOMPARE(copies.size(), 2);
        QCOMPARE(copies[0].password, u"new"_s);
        QCOMPARE(copies[0].qcId, alice.qcId);
        QCOMPARE(copies[0].otpCode, alice.otpCode);
        QVERIFY(!copies[0].token && !copies[0].userId && !copies[0].audioStationToken);
        // The copies have no owner. Since an owner can be set only once, that is what lets them go
        // into a new config.
        QCOMPARE(copies[0].owner(), nullptr);
        QCOMPARE(copies[1].password, u"b"_s);
    }

    // With no server to ask, the type falls back to Subsonic, both after a reset and with fresh
    // defaults.
    void currentServerTypeWithoutServers()
    {
        AppSettings::resetForTests();
        QCOMPARE(currentServerType(), MusicServerType::subsonic);
        AppSettings::useFreshDefaultsForTests();
        QCOMPARE(currentServerType(), MusicServerType::subsonic);
        auto config = server(u"a"_s);
        // Emby differs from the fallback, so the last comparison can pass only if the type is read
        // from the added server.
        config->serverType = MusicServerType::emby;
        AppSettings::musicServer().addServerConfig(config);
        QCOMPARE(currentServerType(), MusicServerType::emby);
        // AppSettings is shared by the whole process, so the added server is removed again before
        // the next test.
        AppSettings::resetForTests();
    }
};

// The class with Q_OBJECT is defined in a .cpp file, so the generated moc code has to be included
// after it.
VELLORIA_TEST_MAIN(TestMusicServerSettings)
#include "tst_musicserversettings.moc"
