/*
 * Tests the secret store against a real keyring service, first alone and then beneath the app
 * settings. The first test writes, replaces and removes single entries. The second loads settings
 * that hold a plain password, checks that it left the settings file, and reads it back after a
 * simulated restart. The store calls are coroutines, so the tests block on each with
 * QCoro::waitFor.
 */
#include "core/appsettings.h"
#include "core/keychainsecretstore.h"
#include "core/secretvault.h"
#include "core/settingsstore.h"
#include "servers/musicserversettings.h"
#include "servers/musicserverstore.h"
#include "testenvironment.h"

#include <QFile>
#include <QSettings>

#include <QCoroTask>

using namespace Qt::StringLiterals;

// Runs under tests/support/with-secret-service.sh: a private session bus with an
// unlocked keyring daemon, never the user's keychain.
class TestKeychainSecretStore : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(qEnvironmentVariableIsSet("VELLORIA_SECRET_SERVICE_BUS"),
                 "run through with-secret-service.sh");
        installMusicServerLoad();
    }

    void entriesRoundTrip()
    {
        KeychainSecretStore store(u"velloria-test"_s);
        // The key holds a slash and percent escapes, which must reach the keychain and come back
        // unchanged.
        const QString key = u"music_server/s%2F1/%E7%94%A8"_s;
        QCOMPARE(QCoro::waitFor(store.read(key)), std::nullopt);

        // Non-ASCII letters and a space check that the value is kept byte for byte.
        const QByteArray first = u"{\"password\":\"pä55 wörd\"}"_s.toUtf8();
        QCoro::waitFor(store.write(key, first));
        QCOMPARE(QCoro::waitFor(store.read(key)), std::optional(first));

        const QByteArray second = "{\"password\":\"new\"}";
        // Writing to an existing key replaces its value.
        QCoro::waitFor(store.write(key, second));
        QCOMPARE(QCoro::waitFor(store.read(key)), std::optional(second));
        // Another service never sees it.
        KeychainSecretStore other(u"velloria-other"_s);
        QCOMPARE(QCoro::waitFor(other.read(key)), std::nullopt);

        QCoro::waitFor(store.remove(key));
        QCOMPARE(QCoro::waitFor(store.read(key)), std::nullopt);
        QCoro::waitFor(store.remove(key)); // a missing entry is no failure
    }

    void registrySecretsLiveInTheKeychain()
    {
        setSecretStore(std::make_unique<KeychainSecretStore>());
        openPreferences();
        // Plants a server whose password stands in plain text in the preferences, which
        // loadSettings() has to move out.
        preferences()->setValue(
            u"music_server"_s,
            u"{\"deviceId\":\"d\",\"clientName\":\"Velloria\",\"clientVersion\":\"1\",\"device\":\"x\",\"deviceName\":\"n\",\"servers\":[{\"id\":\"s1\",\"serverType\":1,\"credentials\":[{\"username\":\"u\",\"password\":\"hunter2\"}]}]}"_s);
        QCoro::waitFor(loadSettings());
        // Reads the raw file, since only the bytes on disk show whether the password is still
        // there.
        QFile ini(preferences()->fileName());
        QVERIFY(ini.open(QIODevice::ReadOnly));
        QVERIFY(!ini.readAll().contains("hunter2"));

        // A new start, with nothing cached: the password comes from the keychain.
        closePreferencesForTests();
        // The settings in memory and the store object are both replaced, so neither can supply the
        // password from the first load.
        AppSettings::resetForTests();
        setSecretStore(std::make_unique<KeychainSecretStore>());
        openPreferences();
        QCoro::waitFor(loadSettings());
        const auto credential = AppSettings::musicServer().server(u"s1"_s)->currentCredential();
        QCOMPARE(credential->password, u"hunter2"_s);

        // Removing the server removes its entry.
        AppSettings::musicServer().removeServerConfig(u"s1"_s);
        // The removal finishes some time after removeServerConfig() returns, so the check repeats.
        // Each try uses a new store, which has to ask the keychain itself.
        QTRY_COMPARE(
            QCoro::waitFor(KeychainSecretStore().read(credentialSecretsKey(u"s1"_s, u"u"_s))),
            std::nullopt);
    }
};

VELLORIA_TEST_MAIN(TestKeychainSecretStore)
#include "tst_keychainsecretstore.moc"
