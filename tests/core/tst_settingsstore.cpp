/*
 * Runs the loading and saving of settings against a real preferences file and a secret store kept
 * in memory. A test typically puts texts into the preferences, calls load, and then compares
 * AppSettings with the file and the entries of the store; restart repeats the load with memory
 * emptied, so what it finds must have been saved. The state is global, so init has to reset it
 * before each test. Many tests turn on one rule: a secret leaves the preferences file only once
 * the secret store has taken it, and until then the old text stays while a changed secret lives in
 * memory alone.
 */
#include "core/appruntime.h"
#include "core/appsettings.h"
#include "core/secretvault.h"
#include "core/settingsstore.h"
#include "logcapture.h"
#include "playback/lastplaylist.h"
#include "playback/queuestate.h"
#include "servers/clientdeviceinfo.h"
#include "servers/musicserversettings.h"
#include "servers/musicserverstore.h"
#include "testenvironment.h"

#include <QFile>
#include <QRegularExpression>
#include <QSettings>

#include <QCoroTask>

using namespace Qt::StringLiterals;

namespace {

// JSON fixtures are written with single quotes, which this turns into JSON.
QByteArray j(const char *text)
{
    return QByteArray(text).replace('\'', '"');
}

// A registry text with password and token still inside the credential. The server id s1 and the
// username u together give the key under which the tests expect these secrets in the store.
const char *const oldRegistry =
    "{'deviceId':'d','clientName':'Velloria','clientVersion':'1.0.0','device':'x',"
    "'deviceName':'n','osVersion':'','currentServerId':'s1','servers':[{'id':'s1',"
    "'serverType':2,'hosts':['http://h/'],'credentials':[{'username':'u','qcId':null,"
    "'userId':'7','password':'hunter2','token':'tok-old'}],'username':'u'}]}";

MemorySecretStore &memoryStore()
{
    // The cast is unchecked and holds only because init installs a MemorySecretStore. Fetch the
    // reference anew in each test, since init replaces the store.
    return static_cast<MemorySecretStore &>(secretVault().store());
}

QString stored(const QString &key)
{
    // A missing key gives an empty string as well, so tests that must tell the two apart ask the
    // preferences with contains.
    return preferences()->value(key).toString();
}

// Reads the bytes on disk instead of asking the preferences object, so a secret left anywhere in
// the file is found, under whatever key. A file that can't be opened gives an empty array.
QByteArray iniFile()
{
    QFile file(preferences()->fileName());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void load()
{
    // loadSettings is a coroutine. waitFor keeps the event loop running until it has finished, so
    // the checks after load see the complete result.
    QCoro::waitFor(loadSettings());
}

// A new start: the same preferences file and secure store, nothing in memory.
void restart()
{
    // Closing comes first so that the reopened preferences are read from the file. The secret
    // store is deliberately not replaced here, unlike in init, because its entries have to outlast
    // a restart.
    closePreferencesForTests();
    AppSettings::resetForTests();
    openPreferences();
    load();
}

} // namespace

// Holds no state of its own; what the tests share is global and is put back by init, which Qt Test
// calls before each test function and each data row.
class TestSettingsStore : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // The version 2.3.4 comes back as the clientVersion of a new registry. The two load steps
        // are installed once for the whole run and not again in init, so they have to outlast
        // AppSettings::resetForTests.
        AppRuntime::setPackageInfo({u"2.3.4"_s, u"9"_s});
        installMusicServerLoad();
        installLastPlaylistLoad();
    }

    void init()
    {
        closePreferencesForTests();
        AppSettings::resetForTests();
        // A new store also starts with no entries, a write count of zero and availability switched
        // on, whatever the test before did to it.
        setSecretStore(std::make_unique<MemorySecretStore>());
        openPreferences();
        // Clearing needs the opened preferences, and sync carries the empty state to the file, so
        // neither iniFile nor a restart meets values of an earlier test.
        preferences()->clear();
        preferences()->sync();
    }

    void emptyStoreGivesEveryDefault()
    {
        load();
        QCOMPARE(AppSettings::transform(), TransformSettings());
        QCOMPARE(AppSettings::playMode(), PlayModeSettings());
        QCOMPARE(AppSettings::sortType(), SortTypeSettings());
        QCOMPARE(AppSettings::player(), PlayerSettings());
        QCOMPARE(AppSettings::gesture(), GestureSettings());
        QCOMPARE(AppSettings::customApi(), CustomApiSettings());
        QCOMPARE(AppSettings::customContent(), CustomContentSettings());
        QCOMPARE(AppSettings::theme(), ThemeSettings());
        QCOMPARE(AppSettings::dataFetch(), DataFetchSettings());
        QCOMPARE(AppSettings::replayGain(), ReplayGainSettings());
        QCOMPARE(AppSettings::display(), DisplaySettings());
        QCOMPARE(AppSettings::windowFrame(), WindowFrameSettings());
        // The library times are still unset in memory. They are filled with the current time only
        // when the group is written, so this comparison needs no fixed clock.
        QCOMPARE(AppSettings::library(), LibrarySettings());
        QCOMPARE(lastPlaylist(), std::nullopt);
        QCOMPARE(AppSettings::configVersion(), 0);

        const MusicServerSettings &registry = AppSettings::musicServer();
        // The id differs from one registry to the next, so the test checks its form: exactly 24
        // ASCII letters or digits.
        QVERIFY(QRegularExpression(u"^[A-Za-z0-9]{24}$"_s).match(registry.deviceId).hasMatch());
        QCOMPARE(registry.clientName, u"Velloria"_s);
        QCOMPARE(registry.clientVersion, u"2.3.4"_s);
        QVERIFY(registry.servers().isEmpty());
        QVERIFY(!registry.currentServerId());
        // A new registry is saved by its first change, not by the load.
        QVERIFY(!preferences()->contains(u"music_server"_s));
        QVERIFY(memoryStore().entries().isEmpty());
    }

    void nullAndEmptyTextsGiveDefaults_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("null") << u"null"_s;
        QTest::newRow("null with spaces") << u" null "_s;
        // A key that exists with an empty text is a different case from a missing key, which
        // emptyStoreGivesEveryDefault covers.
        QTest::newRow("empty") << QString();
    }

    void nullAndEmptyTextsGiveDefaults()
    {
        QFETCH(QString, text);
        LogCapture log;
        // The three keys belong to a plain settings group, the registry and the last playlist, so
        // one row tries the same text on all of them.
        preferences()->setValue(u"theme_settings"_s, text);
        preferences()->setValue(u"music_server"_s, text);
        preferences()->setValue(u"last_playlist"_s, text);
        load();
        QCOMPARE(AppSettings::theme(), ThemeSettings());
        QCOMPARE(AppSettings::musicServer().clientName, u"Velloria"_s);
        QCOMPARE(lastPlaylist(), std::nullopt);
        // Unreadable texts would end in the same defaults, so only the log shows the difference:
        // null and empty count as nothing stored and not as a failure.
        QVERIFY(!log.contains(u"读取设置失败"_s));
    }

    // Each group is read on its own, so an error in one must not stop the load or touch its
    // neighbours.
    void oneUnreadableTextCostsOnlyItsGroup()
    {
        LogCapture log;
        // The four bad texts fail in different ways: JSON that breaks off, a list in place of an
        // object, an enum index out of range, and an object that doesn't make a queue. The two
        // after them are valid and must still be read.
        preferences()->setValue(u"theme_settings"_s, u"{\"themeType\":"_s);
        preferences()->setValue(u"play_mode_settings"_s, u"[1]"_s);
        preferences()->setValue(u"sort_type_settings"_s, u"{\"albumSortType\":99}"_s);
        preferences()->setValue(u"last_playlist"_s, u"{\"position\":1}"_s);
        preferences()->setValue(u"player_settings"_s, u"{\"volume\":0.5}"_s);
        preferences()->setValue(u"replay_gain_settings"_s, u"{\"enable\":true}"_s);
        load();
        QCOMPARE(AppSettings::theme(), ThemeSettings());
        QCOMPARE(AppSettings::playMode(), PlayModeSettings());
        QCOMPARE(AppSettings::sortType(), SortTypeSettings());
        QCOMPARE(lastPlaylist(), std::nullopt);
        QCOMPARE(AppSettings::player().volume, 0.5);
        QVERIFY(AppSettings::replayGain().enable);
        // The message names the key, so the log tells which group was reset.
        for (const QString &key : {u"theme_settings"_s, u"play_mode_settings"_s,
                                   u"sort_type_settings"_s, u"last_playlist"_s})
            QVERIFY2(log.contains(u"读取设置失败，已改用默认值："_s + key), qPrintable(key));
    }

    // Falling back to an empty registry means that its next save overwrites the stored text, and
    // with it the user's servers. The load therefore copies the unreadable text to another key
    // first.
    void unreadableRegistryIsBackedUpFirst()
    {
        LogCapture log;
        // The text is valid JSON, but deviceId is a number, so the registry as a whole is refused
        // although its server entry could matter to the user.
        const QString broken = u"{\"deviceId\":1,\"servers\":[{\"id\":\"keep-me\"}]}"_s;
        preferences()->setValue(u"music_server"_s, broken);
        load();
        QVERIFY(AppSettings::musicServer().servers().isEmpty());
        QString backupKey;
        // Only the beginning of the backup key is fixed, so the test searches for it by prefix.
        for (const QString &key : preferences()->allKeys()) {
            if (key.startsWith(u"music_server_backup_"_s))
                backupKey = key;
        }
        QVERIFY(!backupKey.isEmpty());
        QCOMPARE(stored(backupKey), broken);
        QVERIFY(log.contains(u"music_server_backup_"_s));

        // The first change writes a new registry; the copy stays.
        AppSettings::musicServer().onChanged = saveMusicServerOnChange;
        // The added server goes through onChanged and so saves the registry, which replaces the
        // broken text under the main key.
        AppSettings::musicServer().addServerConfig(ServerConfig::create(
            QList{ServerCredential(u"u"_s)}, QStringList(), MusicServerType::navidrome));
        QVERIFY(stored(u"music_server"_s).contains(u"\"servers\":[{"_s));
        QCOMPARE(stored(backupKey), broken);
    }

    void textsAreStoredExactly()
    {
        load();
        // A comma, double quotes and a Chinese character together try the escaping between the
        // JSON text and the preferences file.
        AppSettings::customContent().lyricEndingTips = u"完, \"end\""_s;
        saveCustomContentSettings();
        QueueState queue;
        queue.id = u"local_music"_s;
        queue.currentIndex = 0;
        queue.effectiveIndices = {0};
        saveSetting(u"last_playlist"_s, queueStateToJson(queue));
        // After the restart the values come from the file, so the comparisons below can't be met
        // by what was left in memory.
        restart();
        QCOMPARE(
            stored(u"custom_content_settings"_s),
            u"{\"lyricEndingTips\":\"完, \\\"end\\\"\",\"listEndingTips\":null,\"hitokotoForList\":null}"_s);
        QCOMPARE(AppSettings::customContent().lyricEndingTips, std::optional(u"完, \"end\""_s));
        QCOMPARE(lastPlaylist()->id, u"local_music"_s);
        // The queue in memory outlives the removal of its saved text.
        clearLastPlaylist();
        QVERIFY(!preferences()->contains(u"last_playlist"_s));
        // Clearing removes only the saved text. The playlist already loaded stays available to the
        // running program, so callers must not take an empty store for an empty queue.
        QVERIFY(lastPlaylist());
    }

    // Code may save or read before the preferences are open, or after they are closed. Saves then
    // do nothing, and reads answer as if nothing were stored.
    void nothingBeforeTheStoreIsOpen()
    {
        closePreferencesForTests();
        saveSetting(u"theme_settings"_s, QByteArray("{}"));
        clearLastPlaylist();
        QCOMPARE(readSettingText(u"theme_settings"_s), std::nullopt);
        QCOMPARE(readConfigVersion(), 0);
        openPreferences();
        // The save was dropped and not queued, so it doesn't turn up once the preferences open.
        QVERIFY(!preferences()->contains(u"theme_settings"_s));
    }

    void windowSizeIsSavedAndRestored()
    {
        LogCapture log;
        load();
        saveWindowSize(QSizeF(1280, 800));
        QVERIFY(log.contains(u"保存窗口大小：Size(1280.0, 800.0)"_s));
        // Whole sizes are written with a decimal point, the same form that the group's reader
        // turns back into doubles after the restart.
        QCOMPARE(stored(u"window_frame_settings"_s), u"{\"width\":1280.0,\"height\":800.0}"_s);
        restart();
        QCOMPARE(AppSettings::windowFrame().width, std::optional(1280.0));
        QCOMPARE(AppSettings::windowFrame().height, std::optional(800.0));
    }

    void oldCustomApiSecretsMoveToTheSecureStore()
    {
        // The stored text mixes an ordinary field with a secret, so the test can show that only
        // the secret is moved.
        preferences()->setValue(
            u"custom_api"_s,
            QString::fromUtf8(j("{'lyricUrl':'http://l/','translationAppKey':'k3y'}")));
        load();
        QCOMPARE(AppSettings::customApi().translationAppKey, std::optional(u"k3y"_s));
        // The entry holds both secrets of the group, with null for the one that isn't set.
        QCOMPARE(memoryStore().entries().value(u"custom_api"_s),
                 j("{'authentication':null,'translationAppKey':'k3y'}"));
        // The load itself has rewritten the text; no save was called. The ordinary field must
        // still be there afterwards, as the next line checks.
        QVERIFY(!stored(u"custom_api"_s).contains(u"translationAppKey"_s));
        QVERIFY(stored(u"custom_api"_s).contains(u"http://l/"_s));
        restart();
        // The file no longer has the secret, so after a restart this value can only come from the
        // secret store.
        QCOMPARE(AppSettings::customApi().translationAppKey, std::optional(u"k3y"_s));
    }

    void customApiSecretsStayWhileNoStoreAnswers()
    {
        LogCapture log;
        // Has to be switched off before load, which would otherwise move the secret at once.
        memoryStore().setAvailable(false);
        preferences()->setValue(u"custom_api"_s,
                                QString::fromUtf8(j("{'authentication':'Bearer old'}")));
        load();
        // A store that doesn't answer must not lock the user out: the secret is read from the old
        // text and used from memory.
        QCOMPARE(AppSettings::customApi().authentication, std::optional(u"Bearer old"_s));
        AppSettings::customApi().authentication = u"Bearer new"_s;
        saveCustomApiSettings();
        saveCustomApiSettings();
        // The old secret stays where it was; the new one goes nowhere but memory.
        QVERIFY(stored(u"custom_api"_s).contains(u"Bearer old"_s));
        QVERIFY(!iniFile().contains("Bearer new"));
        // The load and both saves meet the unavailable store, yet the warning appears once.
        QCOMPARE(log.text().count(u"安全存储不可用"_s), 1);

        memoryStore().setAvailable(true);
        // With the store back, the next ordinary save does the postponed move. It stores the newer
        // value from memory, and the old one disappears from the file as well.
        saveCustomApiSettings();
        QCOMPARE(memoryStore().entries().value(u"custom_api"_s),
                 j("{'authentication':'Bearer new','translationAppKey':null}"));
        QVERIFY(!iniFile().contains("Bearer"));
    }

    void oldRegistrySecretsMoveToTheSecureStore()
    {
        preferences()->setValue(u"music_server"_s, QString::fromUtf8(j(oldRegistry)));
        load();
        const auto credential =
            AppSettings::musicServer().currentServerConfig()->currentCredential();
        QCOMPARE(credential->password, u"hunter2"_s);
        QCOMPARE(credential->token, std::optional(u"tok-old"_s));
        const QString key = credentialSecretsKey(u"s1"_s, u"u"_s);
        // Compares the parsed secrets with those of the credential, so the test doesn't depend on
        // how the entry is laid out.
        QCOMPARE(credentialSecretsFromJson(memoryStore().entries().value(key)),
                 credential->secrets());
        // Searches the whole file, which also rules out a copy under a key other than
        // music_server.
        QVERIFY(!iniFile().contains("hunter2"));
        QVERIFY(!iniFile().contains("tok-old"));
        // Moving the secrets must leave the rest of the credential in place; the user id remains
        // in the registry text.
        QCOMPARE(stored(u"music_server"_s).contains(u"\"userId\":\"7\""_s), true);

        restart();
        const auto reread = AppSettings::musicServer().currentServerConfig()->currentCredential();
        // The file lost the password during the first load, so the credential has to be put
        // together from the registry text and the store entry.
        QCOMPARE(reread->password, u"hunter2"_s);
        QCOMPARE(reread->userId, std::optional(u"7"_s));
    }

    void registrySecretsStayWhileNoStoreAnswers()
    {
        memoryStore().setAvailable(false);
        preferences()->setValue(u"music_server"_s, QString::fromUtf8(j(oldRegistry)));
        load();
        const auto credential =
            AppSettings::musicServer().currentServerConfig()->currentCredential();
        // Assigning to the credential doesn't save anything, hence the explicit
        // saveMusicServerConfig that follows.
        credential->token = u"tok-new"_s;
        saveMusicServerConfig();
        // The old password stays in the file because no other copy would survive a restart, while
        // the new token is kept out of it. The cost is that the new token is lost if the program
        // ends before the store answers.
        QVERIFY(iniFile().contains("hunter2"));
        QVERIFY(!iniFile().contains("tok-new"));

        memoryStore().setAvailable(true);
        saveMusicServerConfig();
        QVERIFY(!iniFile().contains("hunter2"));
        // The entry is made from the current credential, so it includes the token that changed
        // while the store was away.
        QCOMPARE(memoryStore().entries().value(credentialSecretsKey(u"s1"_s, u"u"_s)),
                 credentialSecretsToJson(credential->secrets()));
    }

    // When an entry couldn't be read, the credential in memory is empty without the user having
    // emptied it. Saving that state later would wipe a good entry, so an unread entry has to be
    // left alone.
    void anUnreadEntryIsNeverOverwritten()
    {
        const QString key = credentialSecretsKey(u"s1"_s, u"u"_s);
        const QByteArray entry = credentialSecretsToJson({u"pw"_s, {}, u"tok"_s, {}, {}, {}});
        // Inserted directly into the map and not through a write, so the write count at the end
        // still starts from zero.
        memoryStore().entries().insert(key, entry);
        QByteArray registry = j(oldRegistry);
        // Without these two fields the registry looks as it does after its secrets were moved, so
        // the store entry is their only source.
        registry.replace(j(",'password':'hunter2','token':'tok-old'"), "");
        preferences()->setValue(u"music_server"_s, QString::fromUtf8(registry));
        memoryStore().setAvailable(false);
        load();
        QCOMPARE(AppSettings::musicServer().currentServerConfig()->currentCredential()->password,
                 QString());
        memoryStore().setAvailable(true);
        // The store answers again, but the entry was not read during the load, so this save must
        // not write the empty password over it.
        saveMusicServerConfig();
        QCOMPARE(memoryStore().entries().value(key), entry);
        QCOMPARE(memoryStore().writeCount(), 0);
    }

    void entriesAreWrittenOnlyWhenChanged()
    {
        load();
        MusicServerSettings &registry = AppSettings::musicServer();
        registry.onChanged = saveMusicServerOnChange;
        registry.addServerConfig(ServerConfig::create(QList{ServerCredential(u"u"_s, u"pw"_s)},
                                                      QStringList{u"http://h/"_s},
                                                      MusicServerType::subsonic));
        // Adding the server saves through onChanged, and its one credential makes one entry.
        QCOMPARE(memoryStore().writeCount(), 1);
        saveMusicServerConfig();
        saveMusicServerConfig();
        // Two more saves with unchanged secrets add no write, so the store is spared on ordinary
        // registry changes.
        QCOMPARE(memoryStore().writeCount(), 1);
        registry.currentServerConfig()->currentCredential()->password = u"pw2"_s;
        saveMusicServerConfig();
        QCOMPARE(memoryStore().writeCount(), 2);
        // The search for pw covers the later password pw2 too.
        QVERIFY(!iniFile().contains("pw"));
        // Nothing may be left waiting, otherwise the counts above could still change after the
        // test has looked at them.
        QCOMPARE(pendingSecretWrites(), 0);
    }

    // The library password belongs to an older layout and may be dropped only after the migration
    // to version 1 has given it to an account. The config version decides which of the two ways of
    // writing is used.
    void oldLibraryPasswordWaitsForItsMigration()
    {
        const QString text = QString::fromUtf8(
            j("{'apiType':0,'mainHost':'http://nas/','password':'pw0','loginInfo':{'u':'x'},"
              "'lastScanTime':'2023-01-01 00:00:00','lastFetchedTime':'2023-01-01 00:00:00'}"));
        preferences()->setValue(u"library_settings"_s, text);
        load();
        QCOMPARE(AppSettings::library().password, std::optional(u"pw0"_s));
        // Version 0: no account holds the password yet, so the text keeps it.
        AppSettings::library().songCount = 3;
        saveLibrarySettings();
        QVERIFY(stored(u"library_settings"_s).contains(u"pw0"_s));

        // Puts back the text with the password but sets the version to 1, as if the migration had
        // run and left the old text behind. The load after the restart has to clean it.
        preferences()->setValue(u"library_settings"_s, text);
        preferences()->setValue(u"version"_s, 1);
        restart();
        QCOMPARE(AppSettings::configVersion(), 1);
        QVERIFY(!stored(u"library_settings"_s).contains(u"pw0"_s));
        QVERIFY(!stored(u"library_settings"_s).contains(u"loginInfo"_s));
        // Only the secrets are removed; the other library fields survive the rewriting.
        QVERIFY(stored(u"library_settings"_s).contains(u"http://nas/"_s));
    }

    void deviceInfoFromTheModel_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<QString>("device");
        QTest::addColumn<QString>("osVersion");
        // Letters go to the device and digits and commas to osVersion, so MacBookPro18,1 gives
        // MacBookPro and 18,1.
        QTest::newRow("letters, digits and a comma")
            << u"MacBookPro18,1"_s << u"MacBookPro"_s << u"18,1"_s;
        // Two filters run over the whole model and not a cut at one place: X1 Carbon without its
        // digit is X Carbon, and the space passes both filters, which leaves osVersion as "1 "
        // with a space at the end.
        QTest::newRow("firmware product name") << u"X1 Carbon"_s << u"X Carbon"_s << u"1 "_s;
        QTest::newRow("unreadable") << QString() << QString() << QString();
    }

    void deviceInfoFromTheModel()
    {
        QFETCH(QString, model);
        QFETCH(QString, device);
        QFETCH(QString, osVersion);
        const ClientDeviceInfo info = clientDeviceInfoFrom(model, u"书房-PC"_s);
        QCOMPARE(info.device, device);
        QCOMPARE(info.osVersion, osVersion);
        // Chinese characters are spelled in pinyin and the ASCII part stays as it is. The name
        // doesn't depend on the model, so it is the same for each row.
        QCOMPARE(info.deviceName, u"shufang-PC"_s);
        // Traditional characters read as their simplified forms.
        QCOMPARE(clientDeviceInfoFrom(model, u"書房"_s).deviceName, u"shufang"_s);
    }

    void migrationsRunAtTheEnd()
    {
        int runs = 0;
        // The migration must raise and save the version itself; the checks below look at both the
        // run and the saved number.
        configMigrations().append([&] {
            ++runs;
            AppSettings::setConfigVersion(1);
            saveConfigVersion();
        });
        load();
        // The list is global and the lambda refers to the local variable runs, so it has to be
        // emptied before this function returns, or a later load would call it with a dangling
        // reference.
        configMigrations().clear();
        QCOMPARE(runs, 1);
        QCOMPARE(readConfigVersion(), 1);
    }
};

VELLORIA_TEST_MAIN(TestSettingsStore)
#include "tst_settingsstore.moc"
