/*
 * Checks how the lyrics page composes its text from a song, its stored local state and a
 * translation, first as a plain function and then through the page model. The model tests write a
 * song to a fresh library, let the page load it by id, run menu actions to their end and compare
 * the shown text, the stored row, the toasts and the requests received. Translation goes to an
 * HTTP server on loopback that is picked through the application settings. Settings, shell timers
 * and toasts are process-wide, so they are set up again for each test.
 */
#include "core/appsettings.h"
#include "core/localization.h"
#include "data/localsongqueries.h"
#include "data/songqueries.h"
#include "fakehttpserver.h"
#include "librarytestdatabase.h"
#include "logcapture.h"
#include "lyricstext/lyricbounds.h"
#include "servers/musicserversettings.h"
#include "taskrunner.h"
#include "testenvironment.h"
#include "ui/lyrics/lyricsinfopagemodel.h"
#include "ui/overlay/modaloverlaynotifier.h"
#include "ui/overlay/shelltimers.h"
#include "ui/overlay/toastlist.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

// Lets a LibrarySong be a column of the data table below.
Q_DECLARE_METATYPE(LibrarySong)

namespace {

// Builds the song with the fixed id s1. Local state is attached only if there is a saved lyric or
// an offset; otherwise it stays unset, which is the case of a song that has no local row.
LibrarySong songWith(const std::optional<QString> &lyric, const std::optional<QString> &saved,
                     std::optional<int> offset)
{
    Song s;
    s.id = u"s1"_s;
    s.title = u"Song"_s;
    s.lyric = lyric;
    LibrarySong song(s);
    if (saved || offset) {
        LocalSong local(s.id);
        local.savedLyrics = saved;
        local.lyricOffset = offset;
        song.localSong = local;
    }
    return song;
}

// A well-formed answer with exactly one translation, the number that a request for one line
// expects. The src field is a constant and does not echo the request.
QByteArray baiduReply(const QString &dst)
{
    return QJsonDocument(QJsonObject{{u"from"_s, u"en"_s},
                                     {u"to"_s, u"zh"_s},
                                     {u"trans_result"_s, QJsonArray{QJsonObject{{u"src"_s, u"x"_s},
                                                                                {u"dst"_s, dst}}}}})
        .toJson();
}

// Drops the kind of each toast and keeps the order, so tests can look for a text wherever it
// stands in the list.
QStringList toastTexts()
{
    QStringList texts;
    for (const auto &[kind, text] : ToastList::instance().toasts())
        texts.append(text);
    return texts;
}

// Runs the loop until the page has its song.
void waitLoaded(LyricsInfoPageModel &model)
{
    QTRY_VERIFY(model.loaded());
}

// Two lines, so one translation run over it makes two requests. The stamps have two decimals; text
// that has been shifted comes out with three, which shows whether a lyric was rewritten or passed
// through.
const QString kLyric = u"[00:01.00]hello\n[00:02.00]world"_s;

} // namespace

class TestLyricsInfoPage : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        setAppLanguage(u"en"_s);
        setCurrentLocalizations(&lookupAppLocalizations(QLocale(u"en"_s)));
    }

    void init()
    {
        AppSettings::useFreshDefaultsForTests();
        // Puts timers under the test's control, so that overlay animations move on when the test
        // advances them and not with real time. A plain pointer to the member is handed over.
        setShellTimers(&m_timers);
        m_database = std::make_unique<LibraryTestDatabase>();
        ToastList::instance().clear();
    }

    void cleanup()
    {
        m_database.reset();
        // Takes the pointer back, so that the shell does not keep using timers that belong to this
        // test object.
        setShellTimers(nullptr);
        AppSettings::resetForTests();
    }

    // Base, then translated, then offset, then separated.
    void composeOrder_data()
    {
        // The names and types have to match the QFETCH lines in composeOrder(), and the values in
        // each row follow this order of columns.
        QTest::addColumn<LibrarySong>("song");
        QTest::addColumn<QString>("translated");
        QTest::addColumn<bool>("applyOffset");
        QTest::addColumn<bool>("separate");
        QTest::addColumn<bool>("showTranslation");
        QTest::addColumn<QString>("shown");
        // A positive offset moves lines earlier: 1.000 s less 500 ms gives 0.500 s.
        const LibrarySong shifted = songWith(u"[00:01.000]own"_s, std::nullopt, 500);
        QTest::newRow("own lyric, offset applied")
            << shifted << QString() << true << false << false << u"[00:00.500]own"_s;
        QTest::newRow("offset not applied")
            << shifted << QString() << false << false << false << u"[00:01.000]own"_s;
        // No offset is stored here, so asking to apply it leaves the stamp at 3.000.
        QTest::newRow("saved lyric over the own one")
            << songWith(u"[00:01.000]own"_s, u"[00:03.000]saved"_s, std::nullopt) << QString()
            << true << false << false << u"[00:03.000]saved"_s;
        const QString tag = u"[00:01.000]"_s;
        // The limit counts the whole line with its stamp. The stamp takes 11 characters, so the
        // limit less 11 of the x characters remain.
        QTest::newRow("a saved line over the bounds is shown cut")
            << songWith(u"[00:01.000]own"_s, tag + QString(kMaxLyricLineChars * 3, u'x'),
                        std::nullopt)
            << QString() << false << false << false
            << tag + QString(kMaxLyricLineChars - tag.size(), u'x');
        // With no lyric from either place the result is empty, even with an offset stored and all
        // three switches on.
        QTest::newRow("neither") << songWith(std::nullopt, std::nullopt, 500) << QString() << true
                                 << true << true << QString();
        // The translated text already holds the base lines, with each translation under the same
        // stamp, so both lines of a pair are shifted alike.
        QTest::newRow("translation shown, then shifted")
            << shifted << u"[00:01.000]own\n[00:01.000]自己"_s << true << false << true
            << u"[00:00.500]own\n[00:00.500]自己"_s;
        // The same translated text as in the row above; with showing switched off the result is
        // built from the base lyric, and the offset still applies.
        QTest::newRow("translation made but hidden")
            << shifted << u"[00:01.000]own\n[00:01.000]自己"_s << true << false << false
            << u"[00:00.500]own"_s;
        QTest::newRow("blank translation keeps the base")
            << shifted << u" "_s << false << false << true << u"[00:01.000]own"_s;
        // Text in the brackets becomes a line of its own that takes over the stamp of its line.
        // Both get the shifted stamp: 2.000 s less 1000 ms gives 1.000 for the pair.
        QTest::newRow("separated after the shift")
            << songWith(u"[00:02.000]Hello【你好】\n[00:03.000]Bye【再见】"_s, std::nullopt, 1000)
            << QString() << true << true << false
            << u"[00:01.000]Hello\n[00:01.000]你好\n[00:02.000]Bye\n[00:02.000]再见"_s;
    }

    void composeOrder()
    {
        QFETCH(LibrarySong, song);
        QFETCH(QString, translated);
        QFETCH(bool, applyOffset);
        QFETCH(bool, separate);
        QFETCH(bool, showTranslation);
        QFETCH(QString, shown);
        // The options are filled by position: offset, separation, translation. The data columns
        // keep the same order.
        QCOMPARE(composeLyricsInfoText(song, translated, {applyOffset, separate, showTranslation}),
                 shown);
    }

    void theMenuOffersTheOtherState()
    {
        using T = PopupMenuType;
        const auto types = [](const QList<LyricsInfoMenuItem> &items) {
            QList<T> out;
            for (const LyricsInfoMenuItem &item : items)
                out.append(item.type);
            return out;
        };
        // Default options have the offset applied and the other two switched off, so the menu
        // offers to cancel the first and to turn on the others.
        QCOMPARE(types(lyricsInfoMenuItems({}, false)),
                 QList<T>({T::cancelLyricsOffset, T::separateTranslation, T::translateLyrics,
                           T::saveChanges}));
        // All three options reversed: each of the first three entries turns into its opposite,
        // while saving stays last in both menus.
        const QList<LyricsInfoMenuItem> flipped = lyricsInfoMenuItems({false, true, true}, false);
        QCOMPARE(types(flipped), QList<T>({T::applyLyricsOffset, T::cancelSeparateTranslation,
                                           T::cancelTranslateLyrics, T::saveChanges}));
        QCOMPARE(flipped.at(0).title, u"Apply Lyrics Offset"_s);
        QCOMPARE(flipped.at(2).title, u"Cancel Translate Lyrics"_s);
        // The second argument switches the titles to Chinese; the order of entries is the same.
        QCOMPARE(lyricsInfoMenuItems({}, true).at(3).title, u"保存更改"_s);
        // The id is encoded for a query string: a space becomes a plus and an ampersand %26, so it
        // cannot end the parameter early.
        QCOMPARE(lyricsInfoLocation(u"a b&c"_s), u"/lyrics_info?id=a+b%26c"_s);
    }

    // A song with a stored offset opens shifted; the menu turns the offset
    // off and on; a song with no lyric at all copies an empty text.
    void thePageShowsTheStoredSong()
    {
        awaitTask(saveLibrarySongs({songWith(kLyric, std::nullopt, 500)}));
        awaitTask(setLyricOffset(u"s1"_s, 500));
        ModalOverlayNotifier overlay;
        LyricsInfoPageModel model;
        model.setOverlay(&overlay);
        // Before a song is set the page shows an empty text.
        QCOMPARE(model.text(), QString());
        model.setSongId(u"s1"_s);
        waitLoaded(model);
        QCOMPARE(model.text(), u"[00:00.500]hello\n[00:01.500]world"_s);
        runTask(model.onLyricsInfoMenuAction(PopupMenuType::cancelLyricsOffset));
        QCOMPARE(model.text(), kLyric);
        QVERIFY(!model.applyOffset());
        runTask(model.onLyricsInfoMenuAction(PopupMenuType::applyLyricsOffset));
        QCOMPARE(model.text(), u"[00:00.500]hello\n[00:01.500]world"_s);

        LyricsInfoPageModel missing;
        missing.setOverlay(&overlay);
        missing.setSongId(u"nothing"_s);
        waitLoaded(missing);
        QCOMPARE(missing.text(), QString());
        // Puts a known text on the clipboard first, so that finding it empty afterwards proves
        // that the copy ran and replaced it.
        QGuiApplication::clipboard()->setText(u"before"_s);
        missing.copyText();
        QCOMPARE(QGuiApplication::clipboard()->text(), QString());
        QVERIFY(toastTexts().contains(u"Copy Success"_s));
    }

    // Saving with the offset applied stores the shifted text and clears the
    // stored offset, so the page opens the same again; the other local
    // state of the song stays.
    void saveStoresWhatShowsAndClearsTheOffset()
    {
        awaitTask(saveLibrarySongs({songWith(kLyric, std::nullopt, std::nullopt)}));
        LocalSong local(u"s1"_s);
        local.lyricOffset = 500;
        // A witness for the other fields of the row: it has to come through the save unchanged.
        local.lastPlayProgress = 42;
        awaitTask(saveLocalSong(local));
        ModalOverlayNotifier overlay;
        LyricsInfoPageModel model;
        model.setOverlay(&overlay);
        model.setSongId(u"s1"_s);
        waitLoaded(model);
        const QString shown = model.text();
        runTask(model.onLyricsInfoMenuAction(PopupMenuType::saveChanges));
        const std::optional<LocalSong> stored = awaitTask(getLocalSong(u"s1"_s));
        QVERIFY(stored);
        QCOMPARE(stored->savedLyrics, shown);
        // The saved text already carries the shift. Were the 500 kept, a reopened page would shift
        // again, from 0.500 to 0.000 for the first line.
        QCOMPARE(stored->lyricOffset, std::nullopt);
        QCOMPARE(stored->lastPlayProgress, 42);
        QVERIFY(toastTexts().contains(u"Save Success"_s));
        // The page's own song is not reloaded: it keeps showing the same.
        QCOMPARE(model.text(), shown);

        LyricsInfoPageModel reopened;
        // A second model reads the stored row anew, so it proves what was written, not what the
        // first page still holds in memory.
        reopened.setSongId(u"s1"_s);
        waitLoaded(reopened);
        QCOMPARE(reopened.text(), shown);

        // Without the offset applied the stored offset stays; a song without
        // local state gets a row of its own.
        runTask(reopened.onLyricsInfoMenuAction(PopupMenuType::cancelLyricsOffset));
        // Changed in the library after the page has loaded. The save below has to leave this 250
        // alone, since the page is not applying an offset.
        awaitTask(setLyricOffset(u"s1"_s, 250));
        runTask(reopened.onLyricsInfoMenuAction(PopupMenuType::saveChanges));
        QCOMPARE(awaitTask(getLocalSong(u"s1"_s))->lyricOffset, 250);
    }

    void withoutAServiceTheUserIsTold()
    {
        awaitTask(saveLibrarySongs({songWith(kLyric, std::nullopt, std::nullopt)}));
        AppSettings::customApi().translationType = TranslationType::baidu; // no app id or key
        ModalOverlayNotifier overlay;
        LyricsInfoPageModel model;
        model.setOverlay(&overlay);
        model.setSongId(u"s1"_s);
        waitLoaded(model);
        runTask(model.onLyricsInfoMenuAction(PopupMenuType::translateLyrics));
        QVERIFY(toastTexts().contains(u"Please configure the translation service to use"_s));
        // A refused translation leaves the switch off, so the menu keeps offering to translate and
        // the text stays the base lyric.
        QVERIFY(!model.showTranslation());
        QCOMPARE(model.text(), kLyric);
    }

    // Against a loopback Baidu service: a line whose request fails gets no
    // (empty) translation line, a reply for the wrong number of lines is
    // dropped, the page still shows the translated text, and a second
    // "Translate Lyrics" after "Cancel" sends nothing.
    void translatesOncePerPageAndDropsFailedLines()
    {
        awaitTask(saveLibrarySongs(
            {songWith(u"[00:01.00]hello\n[00:02.00]broken\n[00:03.00]two\n[00:04.00]world"_s,
                      std::nullopt, std::nullopt)}));
        FakeHttpServer service;
        // One kind of answer for each lyric line: "hello" and "world" get a proper translation,
        // "two" gets two entries for its one line, and anything else, here "broken", gets JSON
        // that breaks off and cannot be parsed.
        service.route(u"GET"_s, u"/api/trans/vip/translate"_s, [](const FakeRequest &request) {
            const QString q = request.queryValue(u"q"_s).value_or(QString());
            if (q == u"hello"_s)
                return FakeResponse::json(baiduReply(u"你好"_s));
            if (q == u"world"_s)
                return FakeResponse::json(baiduReply(u"世界"_s));
            if (q == u"two"_s)
                return FakeResponse::json(
                    R"({"from":"en","to":"zh","trans_result":[{"src":"a","dst":"甲"},)"
                    R"({"src":"b","dst":"乙"}]})");
            return FakeResponse::json("{\"trans_result\": [");
        });
        CustomApiSettings &settings = AppSettings::customApi();
        settings.translationType = TranslationType::baidu;
        settings.translationAppId = u"app"_s;
        settings.translationAppKey = u"key"_s;
        // Sends the translator to the loopback server. The server picks its address, so it has to
        // exist before this is set.
        settings.translationBaiduUrl = service.baseUrl();
        settings.targetLanguage = TargetLanguage::zhCn;

        ModalOverlayNotifier overlay;
        QList<QVariant> loadingTexts;
        QSet<int> loadingTokens;
        // Records text and token at each change while the overlay is loading. The token tells
        // whether the same box was updated or a new one was put up, which the text alone would not
        // show.
        connect(&overlay, &ModalOverlayNotifier::contentChanged, this, [&] {
            if (overlay.loading()) {
                loadingTexts.append(overlay.loadingText());
                loadingTokens.insert(overlay.contentToken());
            }
        });
        LyricsInfoPageModel model;
        model.setOverlay(&overlay);
        model.setSongId(u"s1"_s);
        waitLoaded(model);
        // Created before the run, so that it is in place when the failing line is logged.
        LogCapture log;
        runTask(model.onLyricsInfoMenuAction(PopupMenuType::translateLyrics));
        // Stamps come out with three decimals after translating, though the song has two. The two
        // lines without a usable answer keep their base line alone.
        const QString translated = u"[00:01.000]hello\n[00:01.000]你好\n"
                                   "[00:02.000]broken\n"
                                   "[00:03.000]two\n"
                                   "[00:04.000]world\n[00:04.000]世界"_s;
        QVERIFY(model.showTranslation());
        QCOMPARE(model.text(), translated);
        QVERIFY(log.contains(u"百度翻译请求异常："_s));
        // One request for each of the four lines, those with a failed or dropped answer included.
        QCOMPARE(service.requestsTo(u"/api/trans/vip/translate"_s).size(), 4);
        // One box, moved on line by line.
        QCOMPARE(loadingTexts, QList<QVariant>({u"1/4"_s, u"2/4"_s, u"3/4"_s, u"4/4"_s}));
        QCOMPARE(loadingTokens.size(), 1);
        // The box leaves through an animation driven by the manual timers, so it would stay
        // visible until they are advanced by that time.
        m_timers.advance(ModalOverlayNotifier::animationTime);
        QVERIFY(!overlay.visible());

        runTask(model.onLyricsInfoMenuAction(PopupMenuType::cancelTranslateLyrics));
        QCOMPARE(model.text(), u"[00:01.00]hello\n[00:02.00]broken\n[00:03.00]two\n"
                               "[00:04.00]world"_s);
        runTask(model.onLyricsInfoMenuAction(PopupMenuType::translateLyrics));
        QCOMPARE(model.text(), translated);
        // Still four: the second run takes the finished text from the page and does not retry the
        // two lines that got no translation.
        QCOMPARE(service.requestsTo(u"/api/trans/vip/translate"_s).size(), 4);

        // A new page asks again, but its lines in a second run come from its
        // own cache.
        LyricsInfoPageModel other;
        other.setOverlay(&overlay);
        other.setSongId(u"s1"_s);
        waitLoaded(other);
        runTask(other.onLyricsInfoMenuAction(PopupMenuType::translateLyrics));
        QCOMPARE(other.text(), translated);
        // Four from the first page and four from this one, so translated lines are not shared
        // between pages.
        QCOMPARE(service.requestsTo(u"/api/trans/vip/translate"_s).size(), 8);
    }

    // The page may close while its lines are still being sent.
    void aPageClosedDuringTheRunIsLeftAlone()
    {
        awaitTask(saveLibrarySongs({songWith(kLyric, std::nullopt, std::nullopt)}));
        FakeHttpServer service;
        service.get(u"/api/trans/vip/translate"_s, FakeResponse::json(baiduReply(u"译"_s)));
        CustomApiSettings &settings = AppSettings::customApi();
        settings.translationType = TranslationType::baidu;
        settings.translationAppId = u"app"_s;
        settings.translationAppKey = u"key"_s;
        settings.translationBaiduUrl = service.baseUrl();
        ModalOverlayNotifier overlay;
        auto model = std::make_unique<LyricsInfoPageModel>();
        model->setOverlay(&overlay);
        model->setSongId(u"s1"_s);
        waitLoaded(*model);
        // The task is kept and not awaited, so it stops at its first suspension with the request
        // under way and the page busy.
        QCoro::Task<> run = model->onLyricsInfoMenuAction(PopupMenuType::translateLyrics);
        QVERIFY(model->busy());
        // A second choice meanwhile sends nothing of its own.
        runTask(model->onLyricsInfoMenuAction(PopupMenuType::translateLyrics));
        // Destroys the page while its run is suspended. The overlay and the server are locals
        // declared earlier and outlive the run.
        model.reset();
        runTask(std::move(run));
        // Both lines of the lyric are sent although the page has gone, and the second menu choice
        // added none.
        QCOMPARE(service.requestsTo(u"/api/trans/vip/translate"_s).size(), 2);
    }

private:
    // Lives as long as the test object, over all tests, while the library below is replaced for
    // each one.
    ManualShellTimers m_timers;
    std::unique_ptr<LibraryTestDatabase> m_database;
};

VELLORIA_TEST_GUI_MAIN(TestLyricsInfoPage)
#include "tst_lyricsinfopage.moc"
