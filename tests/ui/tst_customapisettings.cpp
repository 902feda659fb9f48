/*
 * Tests the settings page for custom service addresses: how its path rule is split, when its edits
 * reach the settings, and what its menus accept. Typed texts stay in the page state until save(),
 * while a switch or menu writes at once. The tests therefore compare three places: the page state,
 * the shared AppSettings object and the JSON group in the preferences store. Since settings,
 * toasts and timers are global, init() and cleanup() reset them around each test.
 */
#include "core/appsettings.h"
#include "core/localization.h"
#include "core/settingsstore.h"
#include "servers/musicserversettings.h"
#include "testenvironment.h"
#include "ui/overlay/modaloverlaynotifier.h"
#include "ui/overlay/shelltimers.h"
#include "ui/overlay/toastlist.h"
#include "ui/settings/customapisettingspagestate.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// The group as the preferences store holds it now.
QJsonObject storedGroup()
{
    // A group that was not stored yet becomes an empty byte array, which parses to a null document
    // and so to an empty object. Callers can look up keys without checking first.
    return QJsonDocument::fromJson(readSettingText(u"custom_api"_s).value_or(QByteArray()))
        .object();
}

} // namespace

class TestCustomApiSettings : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs once before the tests. The expected texts are English, and the store has to be open
    // before a test writes or reads it.
    void initTestCase()
    {
        setAppLanguage(u"en"_s);
        openPreferences();
    }
    void init()
    {
        AppSettings::useFreshDefaultsForTests();
        // Installs timers the test controls. The pointer refers to a member of this object, so
        // cleanup() takes it back after each test.
        setShellTimers(&m_timers);
        ToastList::instance().clear();
    }
    void cleanup()
    {
        setShellTimers(nullptr);
        AppSettings::resetForTests();
    }

    void pathReplacement_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("replacement");
        QTest::newRow("plain") << u"/music,/srv"_s << u"/music"_s << u"/srv"_s;
        QTest::newRow("escaped comma only") << u"a\\,b"_s << u"a,b"_s << QString();
        // The text is split at the first comma without a backslash, and each escaped comma loses
        // its backslash: a\,b,c\,d gives "a,b" and "c,d".
        QTest::newRow("escaped on both sides") << u"a\\,b,c\\,d"_s << u"a,b"_s << u"c,d"_s;
        QTest::newRow("no comma") << u"abc"_s << u"abc"_s << QString();
        QTest::newRow("leading comma") << u",x"_s << QString() << u"x"_s;
        QTest::newRow("later commas stay in the replacement") << u"a,b,c"_s << u"a"_s << u"b,c"_s;
        QTest::newRow("empty") << QString() << QString() << QString();
    }

    void pathReplacement()
    {
        QFETCH(QString, text);
        QFETCH(QString, pattern);
        QFETCH(QString, replacement);
        const auto [p, r] = parsePathReplacement(text);
        QCOMPARE(p, pattern);
        QCOMPARE(r, replacement);
        // An empty text has no pair to preview; the page shows a hint instead, as
        // fieldsWaitForSave checks.
        if (!text.trimmed().isEmpty())
            QCOMPARE(pathReplacementPreview(text, false), pattern + u" -> "_s + replacement);
    }

    // Typed texts wait for Save; a switch saves the texts last saved, not
    // the edits; Save stores every field as typed (an emptied field as "")
    // and gives an emptied translator address its default back.
    void fieldsWaitForSave()
    {
        AppSettings::customApi().lyricUrl = u"http://old"_s;
        AppSettings::customApi().translationAppKey = u"secret"_s;
        ModalOverlayNotifier overlay;
        CustomApiSettingsPageState state;
        state.setOverlay(&overlay);
        QCOMPARE(state.initialFields().value(u"lyricUrl"_s).toString(), u"http://old"_s);
        QCOMPARE(state.initialFields().value(u"coverUrl"_s).toString(), QString());
        QCOMPARE(state.pathPreview(),
                 u"After configuration, you can jump to the corresponding webpage from the song "
                 "details page."_s);

        state.editField(u"lyricUrl"_s, u"http://new"_s);
        state.editField(u"translationGoogleUrl"_s, u"  "_s);
        state.editField(u"translationBaiduUrl"_s, u" http://127.0.0.1:9 "_s);
        state.editField(u"songDetailPathRegex"_s, u"a\\,b,c"_s);
        QVERIFY(state.unsavedEdits());
        QCOMPARE(state.pathPreview(), u"a,b -> c"_s);
        // The switch writes the whole group at once. The stored address must still be the old one,
        // or an edit nobody saved would have slipped in with it.
        state.setPreferServerApi(false);
        QCOMPARE(storedGroup().value(u"lyricUrl"_s).toString(), u"http://old"_s);
        QCOMPARE(storedGroup().value(u"preferServerApi"_s).toBool(), false);
        QVERIFY(state.unsavedEdits());

        state.editField(u"translationAppKey"_s, QString());
        state.save();
        QVERIFY(!state.unsavedEdits());
        const CustomApiSettings &saved = AppSettings::customApi();
        QCOMPARE(saved.lyricUrl, u"http://new"_s);
        QCOMPARE(saved.coverUrl, QString());
        QCOMPARE(saved.translationAppKey, QString());
        // The address of two spaces counts as emptied and gets the default of a fresh
        // CustomApiSettings. The next one loses only the spaces around it.
        QCOMPARE(saved.translationGoogleUrl, CustomApiSettings().translationGoogleUrl);
        QCOMPARE(saved.translationBaiduUrl, u"http://127.0.0.1:9"_s);
        // The field shows the restored default too, so the form and the saved settings agree
        // again.
        QCOMPARE(state.fieldText(u"translationGoogleUrl"_s), saved.translationGoogleUrl);
        QCOMPARE(storedGroup().value(u"translationBaiduUrl"_s).toString(), u"http://127.0.0.1:9"_s);
        // For the emptied key the stored group must have no entry at all, not an empty string.
        QVERIFY(!storedGroup().contains(u"translationAppKey"_s));
        // value(0) gives a default entry if no toast was shown, so the comparison fails instead of
        // reading past the end.
        QCOMPARE(ToastList::instance().toasts().value(0).second, u"Save Success"_s);
    }

    // The menus store at once and refuse values outside their lists.
    void menusStoreAtOnce()
    {
        CustomApiSettingsPageState state;
        QCOMPARE(state.translationTypeText(), u"None"_s);
        state.setTranslationType(int(TranslationType::baidu));
        QCOMPARE(AppSettings::customApi().translationType, TranslationType::baidu);
        QCOMPARE(storedGroup().value(u"translationType"_s).toInt(), int(TranslationType::baidu));
        QCOMPARE(state.translationTypeText(), u"Baidu Translate"_s);
        // 7 is not in the list, so the call changes nothing and Baidu stays chosen.
        state.setTranslationType(7);
        QCOMPARE(AppSettings::customApi().translationType, TranslationType::baidu);
        state.setTargetLanguage(int(TargetLanguage::zhCn));
        QCOMPARE(state.targetLanguageText(), u"Chinese"_s);
        QCOMPARE(translationTypeLabel(TranslationType::google, true), u"谷歌翻译"_s);
        QCOMPARE(targetLanguageLabel(TargetLanguage::enUs, true), u"英文"_s);
    }

private:
    ManualShellTimers m_timers;
};

VELLORIA_TEST_GUI_MAIN(TestCustomApiSettings)
#include "tst_customapisettings.moc"
