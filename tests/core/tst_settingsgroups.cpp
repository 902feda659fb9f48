/*
 * Checks how the settings groups turn into JSON and back: the exact text a new group writes, what
 * missing or null keys read as, which texts are rejected with SettingsCodec::Error, and which
 * secrets can be read but are left out when writing. The table-driven tests carry a group name as
 * text, and readAndWrite and freshText map that name to a settings type. The other tests call
 * settingsFromJson and settingsToJson on a type directly. A manual clock standing at clockStart
 * serves the whole run, because unset library times are written as the current time and would
 * otherwise change from run to run.
 */
#include "core/clock.h"
#include "core/settingscodec.h"
#include "core/settingsgroups.h"
#include "testenvironment.h"

using namespace Qt::StringLiterals;

namespace {

// JSON fixtures are written with single quotes, which this turns into JSON.
QByteArray j(const char *text)
{
    // Every apostrophe is replaced, so a fixture can't hold one inside a value: {'a':1} becomes
    // {"a":1}. Text that already has double quotes passes through unchanged.
    return QByteArray(text).replace('\'', '"');
}

// The 250 milliseconds make a dropped fraction visible. Library times are written to the second,
// so this moment appears in the text as 07:08:09 and reads back without the fraction.
const QDateTime clockStart(QDate(2024, 5, 6), QTime(7, 8, 9, 250));

// Reads a text with the reader of the named group and writes the result back.
QByteArray readAndWrite(const QString &group, const QByteArray &text)
{
    // The settings type is a template argument fixed at compile time, so a name taken from a test
    // table has to be matched by hand. When the reader rejects the text, its exception leaves this
    // function before anything is written, and rejectedTexts relies on that.
    if (group == u"transform")
        return settingsToJson(settingsFromJson<TransformSettings>(text));
    if (group == u"playMode")
        return settingsToJson(settingsFromJson<PlayModeSettings>(text));
    if (group == u"sortType")
        return settingsToJson(settingsFromJson<SortTypeSettings>(text));
    if (group == u"player")
        return settingsToJson(settingsFromJson<PlayerSettings>(text));
    if (group == u"replayGain")
        return settingsToJson(settingsFromJson<ReplayGainSettings>(text));
    if (group == u"gesture")
        return settingsToJson(settingsFromJson<GestureSettings>(text));
    if (group == u"library")
        return settingsToJson(settingsFromJson<LibrarySettings>(text));
    if (group == u"dataFetch")
        return settingsToJson(settingsFromJson<DataFetchSettings>(text));
    if (group == u"customApi")
        return settingsToJson(settingsFromJson<CustomApiSettings>(text));
    if (group == u"customContent")
        return settingsToJson(settingsFromJson<CustomContentSettings>(text));
    if (group == u"theme")
        return settingsToJson(settingsFromJson<ThemeSettings>(text));
    if (group == u"display")
        return settingsToJson(settingsFromJson<DisplaySettings>(text));
    if (group == u"permission")
        return settingsToJson(settingsFromJson<PermissionSettings>(text));
    if (group == u"windowFrame")
        return settingsToJson(settingsFromJson<WindowFrameSettings>(text));
    // qFatal ends the process, so a misspelt group in a table stops the run instead of passing for
    // a rejected text. It doesn't return either, which is why no value follows.
    qFatal("unknown group");
}

// Writes a default-constructed group without reading anything first, so the text shows the
// defaults of the type itself and not those the reader puts in for missing keys. A group added to
// the table of freshDefaults needs a branch here and one in readAndWrite.
QByteArray freshText(const QString &group)
{
    if (group == u"transform")
        return settingsToJson(TransformSettings());
    if (group == u"playMode")
        return settingsToJson(PlayModeSettings());
    if (group == u"sortType")
        return settingsToJson(SortTypeSettings());
    if (group == u"player")
        return settingsToJson(PlayerSettings());
    if (group == u"replayGain")
        return settingsToJson(ReplayGainSettings());
    if (group == u"gesture")
        return settingsToJson(GestureSettings());
    if (group == u"library")
        return settingsToJson(LibrarySettings());
    if (group == u"dataFetch")
        return settingsToJson(DataFetchSettings());
    if (group == u"customApi")
        return settingsToJson(CustomApiSettings());
    if (group == u"customContent")
        return settingsToJson(CustomContentSettings());
    if (group == u"theme")
        return settingsToJson(ThemeSettings());
    if (group == u"display")
        return settingsToJson(DisplaySettings());
    if (group == u"permission")
        return settingsToJson(PermissionSettings());
    if (group == u"windowFrame")
        return settingsToJson(WindowFrameSettings());
    qFatal("unknown group");
}

} // namespace

// Qt Test calls the private slots in the order they are declared and feeds a slot from the one
// with the same name plus _data. The clock is a member, so it lives as long as the test object
// whose slots use it.
class TestSettingsGroups : public QObject {
    Q_OBJECT

    ManualClock m_clock{clockStart};

private Q_SLOTS:
    // Has to happen before the first test, since the library rows expect the time of clockStart in
    // the written text.
    void initTestCase() { setAppClock(&m_clock); }
    // Withdraws the pointer while the clock still exists, as the member is destroyed together with
    // the test object.
    void cleanupTestCase() { setAppClock(nullptr); }

    void freshDefaults_data()
    {
        QTest::addColumn<QString>("group");
        QTest::addColumn<QByteArray>("expected");
        // What reading the fresh text gives back, where a stored null reads
        // differently from the fresh value.
        QTest::addColumn<QByteArray>("readBack");
        // A row without readBack expects its text to survive reading and writing unchanged; the
        // empty default stands for that case and is replaced by expected. The group name doubles
        // as the row name, so a group can have one row here.
        auto row = [](const char *group, const QByteArray &expected,
                      QByteArray readBack = QByteArray()) {
            QTest::newRow(group) << QString::fromLatin1(group) << expected
                                 << (readBack.isEmpty() ? expected : readBack);
        };
        // The one row with two texts. A new group writes autoDownloadSongTypes as null, the reader
        // turns null into an empty list, and the second writing therefore gives [].
        row("transform",
            j("{'forceOfflineMode':false,'allowMobileStream':false,'ngOnlineAudioQuality':2,'"
              "wifiOnlineAudioQuality':0,'transcodeFormats':1,'waitForTranscode':null,'"
              "saveWhenStreaming':true,'autoDownloadSongTypes':null,'autoDownloadAudioQuality':0,'"
              "downloadLimit':2,'lastDownloadAudioQuality':0,'lastDownloadPath':null}"),
            j("{'forceOfflineMode':false,'allowMobileStream':false,'ngOnlineAudioQuality':2,'"
              "wifiOnlineAudioQuality':0,'transcodeFormats':1,'waitForTranscode':null,'"
              "saveWhenStreaming':true,'autoDownloadSongTypes':[],'autoDownloadAudioQuality':0,'"
              "downloadLimit':2,'lastDownloadAudioQuality':0,'lastDownloadPath':null}"));
        // All seven keys are in the text, so the shuffle mode that the reader uses for missing
        // keys plays no part and the zeros come back as zeros.
        row("playMode", j("{'loopMode':false,'allSong':0,'localSong':0,'starredSong':0,'"
                          "suggestSong':0,'albumSong':0,'folderSong':0}"));
        // Enum values are stored as their index, a plain integer, so reordering or inserting enum
        // values would change the meaning of texts already saved.
        row("sortType", j("{'albumSortType':1,'artistSortType':4,'allSongSortType':1,'"
                          "localSongSortType':1,'starredSongSortType':10,'suggestSongSortType':1,'"
                          "albumSongSortType':7,'songListSongSortType':1,'folderSortType':2}"));
        // Real fields keep a decimal point even for whole values, as in 20.0, while integer fields
        // such as macStatusBarWidth have none. The colour 4294967295 is too large for a signed
        // 32-bit integer, so it needs a 64-bit field.
        row("player", j("{'enableLockLyric':false,'enableStatusBarLyric':false,'enableDesktopLyric'"
                        ":false,'desktopLyricDisplayType':0,'desktopLyricOffset':20.0,'"
                        "desktopLyricTextSize':14.0,'desktopLyricTextColor':4294967295,'"
                        "desktopLyricOpacity':1.0,'enableSystemStatusBarLyric':false,'"
                        "showAllSongList':false,'privacyVersion':1,'stopWhenSongFinished':false,'"
                        "autoPlayOnStart':false,'macStatusBarWidth':300,'longAudioMinDuration':7,'"
                        "excludeLongAudio':false,'saveLongAudioProgress':false,'volume':1.0}"));
        row("replayGain", j("{'enable':false,'preferAlbumGain':true,'preAmplification':0.0}"));
        row("gesture", j("{'doubleTapBarCover':false,'doubleTapBarLyric':false,'"
                         "doubleTapNowPlayingList':false,'preferTranslationLyricBar':false}"));
        // Unset times are written as the time of writing.
        row("library",
            j("{'apiType':0,'serverType':null,'serverVersion':null,'synoConnectId':null,'mainHost':"
              "null,'bakHost':null,'username':null,'scanning':false,'songCount':0,'lastScanTime':'"
              "2024-05-06 07:08:09','lastFetchedTime':'2024-05-06 07:08:09','searchHistory':[]}"));
        // Unset times stay null in this group, unlike those of the library group, which are filled
        // in with the current time when written.
        row("dataFetch",
            j("{'incrementalSync':true,'suggestionListId':'','suggestionSize':50,'"
              "lastFetchTimeOfSongList':null,'fetchIntervalOfSongList':1,'lastFetchTimeOfSong':"
              "null,'fetchIntervalOfSong':1,'lastFetchTimeOfAlbum':null,'fetchIntervalOfAlbum':1,'"
              "lastFetchTimeOfArtist':null,'fetchIntervalOfArtist':1,'lastFetchTimeOfFavorite':"
              "null}"));
        // The keys authentication and translationAppKey are absent even as null, because the
        // writer leaves out the secrets of this group.
        row("customApi", j("{'preferServerApi':true,'lyricUrl':null,'lyricConfirmUrl':null,'"
                           "coverUrl':null,'requestAlbumCover':true,'requestArtistImage':true,'"
                           "songDetailUrl':null,'songDetailPathRegex':null,'translationType':0,'"
                           "translationAppId':null,'targetLanguage':1,'translationGoogleUrl':'"
                           "https://translate.googleapis.com/translate_a/single','"
                           "translationBaiduUrl':'https://fanyi-api.baidu.com'}"));
        row("customContent",
            j("{'lyricEndingTips':null,'listEndingTips':null,'hitokotoForList':null}"));
        // The null fields and the colour come back as they were, since a stored colour is used as
        // it stands; only a missing colour key would read as unset.
        row("theme", j("{'themeType':0,'customBackground':null,'customBackgroundBlur':null,'"
                       "showHomeSuggestion':false,'homeSuggestionType':0,'primaryColor':null,'"
                       "ignoreEmptyLine':true,'playingLyricColor':4294967295,'playingLyricTextSize'"
                       ":16.0,'controllerStyle':0,'albumCoverStyle':0,'musicControllerOffset':0,'"
                       "powerSaveMode':true}"));
        row("display", j("{'autoWakeScreen':true}"));
        row("permission", j("{'localNetwork':false}"));
        row("windowFrame", j("{'width':null,'height':null}"));
    }

    void freshDefaults()
    {
        QFETCH(QString, group);
        QFETCH(QByteArray, expected);
        QFETCH(QByteArray, readBack);
        // A failed QCOMPARE returns from the test, so the next line runs only when the expected
        // text is known to be what a new group writes.
        QCOMPARE(freshText(group), expected);
        QCOMPARE(readAndWrite(group, expected), readBack);
    }

    // A group has two sets of defaults: those of a newly constructed value and those the reader
    // uses when a key is missing. They differ for some fields, and this test holds the pairs apart
    // so that nobody merges them by mistake.
    void fieldMissingDefaults()
    {
        // A first start plays in order; a stored group without the keys shuffles.
        const auto playMode = settingsFromJson<PlayModeSettings>(j("{'loopMode':true}"));
        // Shows that the stored key was taken over, so the modes below come from a text that was
        // really read and not from a group that fell back as a whole.
        QVERIFY(playMode.loopMode);
        for (PlayMode mode : {playMode.allSong, playMode.localSong, playMode.starredSong,
                              playMode.suggestSong, playMode.albumSong, playMode.folderSong})
            QCOMPARE(mode, PlayMode::shuffle);

        // An optional holding an empty list is not the same as an empty optional. The reader gives
        // the first for a missing key, while the constructor leaves the second.
        QCOMPARE(settingsFromJson<TransformSettings>("{}").autoDownloadSongTypes,
                 std::optional(QStringList()));
        QCOMPARE(TransformSettings().autoDownloadSongTypes, std::nullopt);
        // With the key missing the language is zhCn, yet a new group starts with enUs. A stored
        // group without the key must not take on the default of a new one.
        QCOMPARE(settingsFromJson<CustomApiSettings>("{}").targetLanguage, TargetLanguage::zhCn);
        QCOMPARE(CustomApiSettings().targetLanguage, TargetLanguage::enUs);
        // Here the missing key gives no value at all, and it is the new group that has a colour.
        QCOMPARE(settingsFromJson<ThemeSettings>("{}").playingLyricColor, std::nullopt);
        QCOMPARE(ThemeSettings().playingLyricColor, std::optional<qint64>(4294967295));
        // Null reads as a missing key does.
        QCOMPARE(settingsFromJson<ThemeSettings>(j("{'playingLyricTextSize':null}"))
                     .playingLyricTextSize,
                 16.0);
    }

    // Some player fields accept more than one JSON type. Here volume takes an integer, and the
    // display type and the opacity take numbers written as text; rejectedTexts_data holds the
    // limits of this leniency.
    void lenientPlayerFields()
    {
        const auto player = settingsFromJson<PlayerSettings>(
            j("{'volume':1,'desktopLyricDisplayType':'2','desktopLyricOpacity':'0.5','"
              "desktopLyricTextColor':4294967295}"));
        QCOMPARE(player.volume, 1.0);
        // The text '2' is parsed to the index 2 and then mapped to the enum, so it still has to
        // name an existing value; '3' is rejected.
        QCOMPARE(player.desktopLyricDisplayType,
                 DesktopLyricDisplayType::singleLineWithTranslation);
        QCOMPARE(player.desktopLyricOpacity, 0.5);
        QCOMPARE(player.desktopLyricTextColor, qint64(4294967295));
        // Writing settles the form again: the volume was read from the integer 1 and leaves as the
        // real 1.0.
        QVERIFY(settingsToJson(player).contains(j("'volume':1.0")));
    }

    // The window size accepts integers for its real fields, which the theme group does not: there
    // a text size of 16 is an error and 16.0 is expected. A number given as text is refused here
    // too.
    void windowFrameTakesAnyNumber()
    {
        const auto frame = settingsFromJson<WindowFrameSettings>(j("{'width':1280,'height':800}"));
        QCOMPARE(frame.width, std::optional(1280.0));
        QCOMPARE(frame.height, std::optional(800.0));
        // The integer 1280 is held as a double and written as 1280.0, so the text that comes out
        // differs from the one that went in.
        QCOMPARE(settingsToJson(frame), j("{'width':1280.0,'height':800.0}"));
        // This group has no separate defaults for missing keys: an empty object and a new value
        // both leave width and height unset.
        QCOMPARE(settingsFromJson<WindowFrameSettings>("{}"), WindowFrameSettings());
    }

    void rejectedTexts_data()
    {
        QTest::addColumn<QString>("group");
        QTest::addColumn<QByteArray>("text");
        // Several rows test the same group, so the row name is passed separately from the group
        // name to keep the rows apart in the test report.
        auto row = [](const char *name, const char *group, const QByteArray &text) {
            QTest::newRow(name) << QString::fromLatin1(group) << text;
        };
        // An empty list is valid JSON, so this row reaches the check for an object; the next one
        // already fails in the parser because the text stops after the colon.
        row("not an object", "display", "[]");
        row("not JSON", "display", "{\"autoWakeScreen\":");
        row("bool as text", "transform", j("{'forceOfflineMode':'true'}"));
        // The value is whole, but the decimal point makes it a real, and an integer field refuses
        // that. The next row is the reverse, an integer in a real field.
        row("integer as real", "transform", j("{'downloadLimit':2.0}"));
        row("real as integer", "replayGain", j("{'preAmplification':1}"));
        row("theme text size as integer", "theme", j("{'playingLyricTextSize':16}"));
        row("theme blur as integer", "theme", j("{'customBackgroundBlur':2}"));
        row("colour as real", "theme", j("{'primaryColor':1.5}"));
        // An index without an enum value is an error and isn't clamped or replaced by a default;
        // the next two rows do the same with an index above the range and one below zero.
        row("quality index 6", "transform", j("{'ngOnlineAudioQuality':6}"));
        row("play mode index 3", "playMode", j("{'allSong':3}"));
        row("play mode index -1", "playMode", j("{'allSong':-1}"));
        row("sort type as text", "sortType", j("{'folderSortType':'2'}"));
        row("language index 2", "customApi", j("{'targetLanguage':2}"));
        // One wrong element is enough to reject the list; the valid 'a' before it is not kept.
        row("song types with a number", "transform", j("{'autoDownloadSongTypes':['a',1]}"));
        row("song types as text", "transform", j("{'autoDownloadSongTypes':'a'}"));
        row("display type no number", "player", j("{'desktopLyricDisplayType':'two'}"));
        // The display type accepts the text '2' but not the real 2.0, so its leniency covers text
        // and integers only.
        row("display type real", "player", j("{'desktopLyricDisplayType':2.0}"));
        row("display type index 3", "player", j("{'desktopLyricDisplayType':'3'}"));
        row("volume no number", "player", j("{'volume':'loud'}"));
        row("volume a boolean", "player", j("{'volume':true}"));
        // 4294967296 is 2 to the power of 32. Cut down to 32 bits it would silently become 0, so
        // the reader has to check the range before it narrows the number.
        row("int out of range", "player", j("{'macStatusBarWidth':4294967296}"));
        row("window width as text", "windowFrame", j("{'width':'1280'}"));
        row("interval as real", "dataFetch", j("{'fetchIntervalOfSong':1.0}"));
        // Times in this group are numbers of milliseconds, so a date text is refused. In the
        // library group it is the other way round, as the last row shows.
        row("time as text", "dataFetch", j("{'lastFetchTimeOfSong':'2024-01-01'}"));
        // The number is 100 million days of 86400000 milliseconds, plus one. It fits a 64-bit
        // integer, so a range check on the time itself has to refuse it.
        row("time beyond range", "dataFetch", j("{'lastFetchTimeOfSong':8640000000000001}"));
        // Gives the library rows both time keys, so that each fails for the reason in its name and
        // not for a missing time. The quotes are escaped because the piece is joined to text that
        // j has already converted.
        const QByteArray times = "\"lastScanTime\":null,\"lastFetchedTime\":null";
        row("library without apiType", "library", "{" + times + "}");
        row("library apiType null", "library", j("{'apiType':null,") + times + "}");
        // The scan time is missing altogether here, which is an error; this group doesn't fill in
        // its required keys the way others do with an empty object.
        row("library without scan time", "library", j("{'apiType':0,'lastFetchedTime':null}"));
        row("library login answer a list", "library",
            j("{'apiType':0,'loginInfo':[],") + times + "}");
        row("library history with a number", "library",
            j("{'apiType':0,'searchHistory':[1],") + times + "}");
        row("library time a number", "library",
            j("{'apiType':0,'lastScanTime':1,'lastFetchedTime':null}"));
    }

    void rejectedTexts()
    {
        QFETCH(QString, group);
        QFETCH(QByteArray, text);
        // Passes only for SettingsCodec::Error. No exception, or one of another type, fails the
        // row.
        QVERIFY_THROWS_EXCEPTION(SettingsCodec::Error, readAndWrite(group, text));
    }

    // Old library texts may hold a password and a login answer. They must still be readable so
    // that they can be moved elsewhere, but an ordinary write has to drop them.
    void libraryKeepsOldSecretsButNeverWritesThem()
    {
        const auto library = settingsFromJson<LibrarySettings>(
            j("{'apiType':1,'mainHost':'http://nas/"
              "','username':'u','password':'pw','loginInfo':{'s':'salt','t':'tok','u':'u'},'"
              "lastScanTime':'2023-01-02 03:04:05','lastFetchedTime':'garbage'}"));
        QCOMPARE(library.apiType, MusicServerType::navidrome);
        QCOMPARE(library.password, std::optional(u"pw"_s));
        QCOMPARE(library.loginInfo.value(u"t"_s).toString(), u"tok"_s);
        QCOMPARE(library.lastScanTime, std::optional(QDateTime(QDate(2023, 1, 2), QTime(3, 4, 5))));
        // A time text that can't be parsed reads as unset and leaves the rest of the group intact,
        // whereas a value that isn't text, such as the number 1, rejects the whole group.
        QCOMPARE(library.lastFetchedTime, std::nullopt);
        const QByteArray written = settingsToJson(library);
        QVERIFY(!written.contains("password"));
        QVERIFY(!written.contains("loginInfo"));
        // Looks for the token itself and not just its key, which would also catch it being written
        // under another name.
        QVERIFY(!written.contains("tok"));
        // The unreadable time was read as unset, so the writer puts in the time of the manual
        // clock.
        QVERIFY(written.contains(j("'lastFetchedTime':'2024-05-06 07:08:09'")));
        // Only the store, to keep an old password until it has a safe home, writes them.
        const QByteArray kept = settingsToJson(library, {.includeReadOnlyKeys = true});
        QVERIFY(kept.contains(j("'password':'pw'")));
        // Reading the full text again shows that nothing of the secrets is lost on the way, so it
        // can be written repeatedly while they wait.
        const auto reread = settingsFromJson<LibrarySettings>(kept);
        QCOMPARE(reread.password, library.password);
        QCOMPARE(reread.loginInfo, library.loginInfo);
    }

    void freshLibraryReadsBackWithBothTimes()
    {
        const auto library = settingsFromJson<LibrarySettings>(settingsToJson(LibrarySettings()));
        // Leaves out the 250 milliseconds of clockStart; a comparison with clockStart itself would
        // fail by that fraction.
        const QDateTime toTheSecond(clockStart.date(), QTime(7, 8, 9));
        QCOMPARE(library.lastScanTime, std::optional(toTheSecond));
        QCOMPARE(library.lastFetchedTime, std::optional(toTheSecond));
        QVERIFY(library.searchHistory.isEmpty());
        QCOMPARE(library.apiType, MusicServerType::subsonic);
    }

    void dataFetchTimesInMilliseconds()
    {
        DataFetchSettings fetch;
        // The 123 milliseconds would be lost if this group stored its times to the second as the
        // library group does.
        const QDateTime noon(QDate(2024, 3, 1), QTime(12, 0, 0, 123));
        fetch.lastFetchTimeOfSong = noon;
        const QByteArray text = settingsToJson(fetch);
        const QByteArray millis = QByteArray::number(noon.toMSecsSinceEpoch());
        // The comma closes the number, so a longer one that merely starts with the same digits
        // can't match.
        QVERIFY(text.contains(QByteArray("\"lastFetchTimeOfSong\":" + millis + ",")));
        const auto read = settingsFromJson<DataFetchSettings>(text);
        QCOMPARE(read.lastFetchTimeOfSong, std::optional(noon));
        // QDateTime compares moments, so a result in UTC would have passed the line before. The
        // time specification therefore needs its own check.
        QCOMPARE(read.lastFetchTimeOfSong->timeSpec(), Qt::LocalTime);
    }

    // The two secrets can be read from a text but are left out when the group is written, which
    // lets older texts be taken over without secrets returning to them.
    void customApiNeverWritesItsSecrets()
    {
        CustomApiSettings api;
        api.authentication = u"Bearer s3cret"_s;
        api.translationAppKey = u"k3y"_s;
        const QByteArray text = settingsToJson(api);
        QVERIFY(!text.contains("authentication"));
        QVERIFY(!text.contains("translationAppKey"));
        QVERIFY(!text.contains("s3cret"));
        const auto read = settingsFromJson<CustomApiSettings>(
            j("{'authentication':'a','translationAppKey':'k'}"));
        QCOMPARE(read.authentication, std::optional(u"a"_s));
        QCOMPARE(read.translationAppKey, std::optional(u"k"_s));
    }

    void nonAsciiAsItIs()
    {
        CustomContentSettings content;
        content.lyricEndingTips = u"再见 👋 \"quoted\""_s;
        content.hitokotoForList = QStringList{u"一"_s, u"二"_s};
        const QByteArray text = settingsToJson(content);
        // Compares the UTF-8 bytes: the Chinese characters and the emoji stand unescaped, and only
        // the inner double quotes get a backslash.
        QCOMPARE(
            text,
            u"{\"lyricEndingTips\":\"再见 👋 \\\"quoted\\\"\",\"listEndingTips\":null,\"hitokotoForList\":[\"一\",\"二\"]}"_s
                .toUtf8());
        QCOMPARE(settingsFromJson<CustomContentSettings>(text), content);
    }

    // An error must help to find the bad field without giving away what was stored in it. The
    // message is examined here, so the exception is caught by hand.
    void errorsNameTheKeyNotTheValue()
    {
        try {
            settingsFromJson<CustomApiSettings>(j("{'authentication':42,'lyricUrl':'x'}"));
            QFAIL("read a number as text");
        } catch (const SettingsCodec::Error &e) {
            QVERIFY(QByteArray(e.what()).contains("authentication"));
        }
        try {
            // The text breaks off inside the secret, with neither a closing quote nor a brace, so
            // the parser fails right where a message quoting its input would reveal it.
            settingsFromJson<CustomApiSettings>(j("{'authentication':'hunter2"));
            QFAIL("read a broken text");
        } catch (const SettingsCodec::Error &e) {
            QVERIFY(!QByteArray(e.what()).contains("hunter2"));
        }
    }
};

VELLORIA_TEST_MAIN(TestSettingsGroups)
#include "tst_settingsgroups.moc"
