/*
 * Calls the settings page states directly, with no QML, and checks what each edit leaves behind.
 * An edit goes in through a page object, then the tests look at the value held by AppSettings or
 * the server, the JSON group in the settings store and the toast. These are shared by the whole
 * process, so init() puts in fresh defaults and clears the toasts before a test, and cleanup()
 * detaches the server client and resets AppSettings after it. The status sheet is checked apart
 * from this, as a function from a server, a sync time and a fixed clock to five texts.
 */
#include "core/appruntime.h"
#include "core/appsettings.h"
#include "core/events.h"
#include "core/localization.h"
#include "core/relativetime.h"
#include "core/settingsstore.h"
#include "loopbackregistry.h"
#include "servers/musicserversettings.h"
#include "testenvironment.h"
#include "ui/overlay/modaloverlaynotifier.h"
#include "ui/overlay/shelltimers.h"
#include "ui/overlay/toastlist.h"
#include "ui/settings/gesturesettingsstate.h"
#include "ui/settings/longaudiosettingsstate.h"
#include "ui/settings/serveraddresspagestate.h"
#include "ui/settings/serverstatussheetmodel.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// A missing key or text that is not JSON gives an empty object, so a caller's value() falls back
// to false or to the default it passes.
QJsonObject storedGroup(const QString &key)
{
    return QJsonDocument::fromJson(readSettingText(key).value_or(QByteArray())).object();
}

// With no toast the pair is value-initialised and its text is a null string, so a check against an
// expected message fails instead of last() running on an empty list.
std::pair<ToastKind, QString> lastToast()
{
    const auto toasts = ToastList::instance().toasts();
    return toasts.isEmpty() ? std::pair<ToastKind, QString>{} : toasts.last();
}

} // namespace

// Qt Test runs the private slots by name: an x_data() slot fills a table and x() runs once per
// row, with init() and cleanup() around each row.
class TestSettingsPages : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The language is fixed because the toasts and status texts are compared with literal English
    // strings.
    void initTestCase()
    {
        setAppLanguage(u"en"_s);
        openPreferences();
        setShellTimers(&m_timers);
    }
    void init()
    {
        AppSettings::useFreshDefaultsForTests();
        ToastList::instance().clear();
    }
    void cleanup()
    {
        // hostLines() attaches the client to the registry that AppSettings holds, so the client
        // lets go of it before AppSettings is reset.
        AppRuntime::musicServerClient().detachServerSettings();
        AppSettings::resetForTests();
    }

    // The rows start from three hosts although the page has two lines, which shows whether a save
    // replaces the list or only edits its first entries. In a refused row `after` equals `before`.
    void hostLines_data()
    {
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QString>("mainText");
        QTest::addColumn<QString>("backupText");
        QTest::addColumn<QStringList>("after");
        QTest::addColumn<QString>("toast");
        const QStringList three{u"http://a/"_s, u"http://b/"_s, u"http://c/"_s};
        const QString saved = u"Save Success"_s;
        QTest::newRow("three lines become two")
            << three << u"http://a/"_s << u"http://b/"_s
            << QStringList{u"http://a/"_s, u"http://b/"_s} << saved;
        QTest::newRow("a blank backup drops the old one")
            << three << u"http://a/"_s << u"  "_s << QStringList{u"http://a/"_s} << saved;
        QTest::newRow("normalised")
            << three << u" 192.168.1.2:4533 "_s << u"https://music.example.org"_s
            << QStringList{u"http://192.168.1.2:4533/"_s, u"https://music.example.org/"_s} << saved;
        // The valid backup does not move up to take the place of the blank main line.
        QTest::newRow("blank main") << three << u" "_s << u"http://b/"_s << three
                                    << u"The main line address cannot be empty"_s;
        QTest::newRow("no host") << three << u"http://"_s << QString() << three
                                 << u"Invalid address"_s;
        QTest::newRow("not a URL")
            << three << u"a b/c"_s << QString() << three << u"Invalid address"_s;
        // One bad line refuses the whole save, even though the main line is valid.
        QTest::newRow("bad backup")
            << three << u"http://a/"_s << u"http://"_s << three << u"Invalid address"_s;
    }

    // The page stores the two lines as the server's whole list, normalised;
    // a refused text changes nothing.
    void hostLines()
    {
        QFETCH(QStringList, before);
        QFETCH(QString, mainText);
        QFETCH(QString, backupText);
        QFETCH(QStringList, after);
        QFETCH(QString, toast);
        // Ownership passes to the shared pointer given to AppSettings, so `registry` is null
        // afterwards and the server is reached through AppSettings::musicServer().
        std::unique_ptr<MusicServerSettings> registry =
            attachLoopbackServer(before.first(), MusicServerType::navidrome);
        AppSettings::setMusicServer(std::shared_ptr<MusicServerSettings>(registry.release()));
        AppRuntime::musicServerClient().attachServerSettings(AppSettings::musicServer());
        const auto server = AppSettings::musicServer().currentServerConfig();
        server->hosts = before;
        // Index 2 is the third host, which a saved list of at most two no longer has, so a save
        // must go back to 0. Starting away from 0 also shows that a refused save leaves the index
        // alone.
        server->api->hostIndex = 2;

        // Declared before the page that is given its address, so it is destroyed after the page.
        ModalOverlayNotifier overlay;
        ServerAddressPageState page;
        page.setOverlay(&overlay);
        QCOMPARE(page.mainLine(), before.value(0));
        QCOMPARE(page.backupLine(), before.value(1));
        const bool saved = page.save(mainText, backupText);
        QCOMPARE(server->hosts, after);
        QCOMPARE(lastToast().second, toast);
        // The kind is derived from the return value and the text above comes from the row, so a
        // save that returns one outcome and shows the other fails here.
        QCOMPARE(int(lastToast().first), int(saved ? ToastKind::success : ToastKind::error));
        QCOMPARE(server->api->hostIndex, saved ? 0 : 2);
        if (saved) {
            QCOMPARE(page.mainLine(), after.value(0));
            // value(1) gives an empty string when the list has only a main address, which is what
            // the backup line must then show.
            QCOMPARE(page.backupLine(), after.value(1));
            QVERIFY(readSettingText(u"music_server"_s)->contains(after.first().toUtf8()));
        }
    }

    // Without a server there is nothing to store: an info toast, and the
    // registry is not saved.
    void hostLinesWithoutServer()
    {
        ModalOverlayNotifier overlay;
        ServerAddressPageState page;
        page.setOverlay(&overlay);
        QCOMPARE(page.mainLine(), QString());
        // The address is one that hostLines() accepts, so the refusal comes from the missing
        // server and not from the text.
        QVERIFY(!page.save(u"http://a/"_s, QString()));
        QCOMPARE(int(lastToast().first), int(ToastKind::info));
        QVERIFY(lastToast().second != u"Save Success"_s);
        QVERIFY(AppSettings::musicServer().servers().isEmpty());
    }

    void minutes_data()
    {
        QTest::addColumn<QStringList>("typed"); // each text the field held, in order
        QTest::addColumn<int>("stored");
        QTest::addColumn<int>("toasts");
        // Typing 10 passes through "1", which is refused with a toast before "10" is stored, hence
        // one toast and the value 10.
        QTest::newRow("1 then 10") << QStringList{u"1"_s, u"10"_s} << 10 << 1;
        // The toast comes from "1"; the emptied field adds none and the default of 7 stays.
        QTest::newRow("emptied") << QStringList{u"1"_s, QString()} << 7 << 1;
        QTest::newRow("2 is too short") << QStringList{u"2"_s} << 7 << 1;
        QTest::newRow("3 is enough") << QStringList{u"3"_s} << 3 << 0;
        // The number is above the int maximum of 2147483647, so it counts as unreadable rather
        // than too short and shows no toast.
        QTest::newRow("too large for an int") << QStringList{u"99999999999999"_s} << 7 << 0;
    }

    // Every change of the minutes text: 3 or more stored, less refused with
    // the toast, a blank or overlong text ignored.
    void minutes()
    {
        QFETCH(QStringList, typed);
        QFETCH(int, stored);
        QFETCH(int, toasts);
        // Without a stored group the check below can tell "nothing was written" from a value left
        // by an earlier row.
        removeSetting(u"player_settings"_s);
        ModalOverlayNotifier overlay;
        LongAudioSettingsState page;
        page.setOverlay(&overlay);
        QCOMPARE(page.minutesText(), u"7"_s);
        for (const QString &text : typed)
            page.editMinutes(text);
        QCOMPARE(AppSettings::player().longAudioMinDuration, stored);
        // toInt(7) supplies the default when no edit was accepted and the field is absent, so the
        // rows that expect 7 pass without a write.
        QCOMPARE(storedGroup(u"player_settings"_s).value(u"longAudioMinDuration"_s).toInt(7),
                 stored);
        QCOMPARE(ToastList::instance().toasts().size(), toasts);
        if (toasts)
            QCOMPARE(lastToast(),
                     std::pair(ToastKind::info, u"Duration cannot be less than 3 minutes"_s));
    }

    void longAudioSwitches()
    {
        LongAudioSettingsState page;
        page.setExcludeLongAudio(true);
        page.setSaveLongAudioProgress(true);
        // Both fields are read after both setters ran, so the second save must not lose what the
        // first one wrote to the same group.
        QVERIFY(storedGroup(u"player_settings"_s).value(u"excludeLongAudio"_s).toBool());
        QVERIFY(storedGroup(u"player_settings"_s).value(u"saveLongAudioProgress"_s).toBool());
    }

    // A gesture switch stores its own field, leaves the others as they were
    // and tells the player views once.
    void gestureSwitch()
    {
        // Set on the held settings and not through the page, so finding it in the store later
        // shows that the page writes the group with its other fields intact.
        AppSettings::gesture().preferTranslationLyricBar = true;
        int events = 0;
        QObject settingsContext; // ends the listener before what it captures
        const Subscription settings = AppRuntime::eventBus().listen<SettingsChangedEvent>(
            &settingsContext, [&events](const SettingsChangedEvent &) { ++events; });
        GestureSettingsState page;
        page.setDoubleTapBarLyric(true);
        const QJsonObject stored = storedGroup(u"gesture_settings"_s);
        QCOMPARE(stored.value(u"doubleTapBarLyric"_s).toBool(), true);
        QCOMPARE(stored.value(u"doubleTapBarCover"_s).toBool(), false);
        QCOMPARE(stored.value(u"doubleTapNowPlayingList"_s).toBool(), false);
        QCOMPARE(stored.value(u"preferTranslationLyricBar"_s).toBool(), true);
        QVERIFY(page.doubleTapBarLyric());
        // QTRY_COMPARE runs the event loop while it waits, so the count may also be reached after
        // the setter has returned.
        QTRY_COMPARE(events, 1);
    }

    // The status sheet before the first status query, while the server
    // scans, and without a server (the sync time still shows).
    void statusSheet()
    {
        // A fixed clock keeps the relative times the same on each run; the sync is at 10:00, two
        // hours before it.
        const QDateTime now(QDate(2026, 3, 1), QTime(12, 0));
        const QDateTime synced = now.addSecs(-2 * 3600);
        auto server =
            ServerConfig::create(QList<ServerCredential>{ServerCredential(u"me"_s)},
                                 QStringList{u"http://127.0.0.1:9/"_s}, MusicServerType::navidrome);
        // The expected text comes from the formatter itself, so the test checks which time lands
        // in which field and not how it is worded.
        const QString ago = formatRelativeTime(synced, u"en"_s, now);
        QCOMPARE(serverStatusTexts(server.get(), std::nullopt, now, false),
                 (ServerStatusTexts{u"Navidrome"_s, u"Normal"_s, u"Unknown"_s, u"Unknown"_s,
                                    u"Unknown"_s}));
        QCOMPARE(serverStatusTexts(server.get(), synced, now, false).updatedTime, ago);

        MusicServerInfo info;
        // The angle brackets must come through unchanged, as the version is passed on as plain
        // text.
        info.serverVersion = u"0.53.3 <b>"_s;
        // The scan time is a day old and the sync two hours old, so swapping the two fields would
        // show.
        info.scanStatus = ScanStatus{true, 10, 1, now.addDays(-1)};
        server->info = info;
        QCOMPARE(serverStatusTexts(server.get(), synced, now, false),
                 (ServerStatusTexts{u"Navidrome"_s, u"Scanning"_s, u"0.53.3 <b>"_s,
                                    formatRelativeTime(now.addDays(-1), u"en"_s, now), ago}));
        // The last argument selects the Chinese labels, whatever the app language is.
        QCOMPARE(serverStatusTexts(server.get(), synced, now, true).status, u"扫描中"_s);

        QCOMPARE(serverStatusTexts(nullptr, synced, now, false),
                 (ServerStatusTexts{u"Unknown"_s, u"Normal"_s, u"Unknown"_s, u"Unknown"_s, ago}));
        QCOMPARE(serverStatusTexts(nullptr, std::nullopt, now, true),
                 (ServerStatusTexts{u"未知"_s, u"正常"_s, u"未知"_s, u"未知"_s, u"未知"_s}));
    }

private:
    // Handed to setShellTimers() by address in initTestCase(), so it is a member that lasts
    // through all the slots.
    ManualShellTimers m_timers;
};

// The .moc include below is needed because the Q_OBJECT class is declared in a .cpp and not in a
// header.
VELLORIA_TEST_GUI_MAIN(TestSettingsPages)
#include "tst_settingspages.moc"
