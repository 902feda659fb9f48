/*
 * Starts the Qt Quick tests of the lyrics page and gives their QML scenes a prepared library, a
 * loopback translation server and a probe object. The setup object fills these when the QML engine
 * becomes available, before the scenes run. Scenes then act on the views and ask the probe for
 * what the views do not show. The main function records warnings around the whole run and lets
 * them count in its exit code.
 */
#include "core/appsettings.h"
#include "servers/musicserversettings.h"
#include "core/localization.h"
#include "data/localsongqueries.h"
#include "data/songqueries.h"
#include "fakehttpserver.h"
#include "librarytestdatabase.h"
#include "qmlguard.h"
#include "testenvironment.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQmlEngine>
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest>

#include <memory>

// Makes the statically linked QML plugin part of this program, so that the scenes can import its
// module.
Q_IMPORT_QML_PLUGIN(VelloriaPlugin)

using namespace Qt::StringLiterals;

// What the scenes check beyond the views: the stored settings and lyric,
// the clipboard and the requests the loopback translator got.
class LyricsInfoProbe : public QObject {
    Q_OBJECT
public:
    // Not owned. The setup object sets it before the probe is registered, and the methods that use
    // it do not check for null.
    FakeHttpServer *service = nullptr;

    Q_INVOKABLE QString clipboardText() const { return QGuiApplication::clipboard()->text(); }
    Q_INVOKABLE int translationRequests() const
    {
        return int(service->requestsTo(u"/api/trans/vip/translate"_s).size());
    }
    Q_INVOKABLE QString storedLyric() const
    {
        const std::optional<LocalSong> local = awaitTask(getLocalSong(u"s1"_s));
        // Empty both when the song has no local row and when the row has no saved lyric.
        return local ? local->savedLyrics.value_or(QString()) : QString();
    }
    Q_INVOKABLE QVariant storedOffset() const
    {
        const std::optional<LocalSong> local = awaitTask(getLocalSong(u"s1"_s));
        // An invalid variant arrives in QML as undefined, so a scene can tell a missing offset
        // from a stored 0.
        return local && local->lyricOffset ? QVariant(*local->lyricOffset) : QVariant();
    }
    Q_INVOKABLE QVariantMap customApi() const
    {
        // Unset optional fields are given as "(none)", which keeps them apart from fields set to
        // an empty string.
        const CustomApiSettings &s = AppSettings::customApi();
        return {{u"translationType"_s, int(s.translationType)},
                {u"translationGoogleUrl"_s, s.translationGoogleUrl},
                {u"translationBaiduUrl"_s, s.translationBaiduUrl},
                {u"lyricUrl"_s, s.lyricUrl.value_or(u"(none)"_s)},
                {u"translationAppId"_s, s.translationAppId.value_or(u"(none)"_s)}};
    }
    // The translator the lyrics page uses: Baidu on loopback.
    Q_INVOKABLE void useLoopbackTranslator()
    {
        CustomApiSettings &s = AppSettings::customApi();
        s.translationType = TranslationType::baidu;
        s.translationAppId = u"app"_s;
        s.translationAppKey = u"key"_s;
        s.translationBaiduUrl = service->baseUrl();
        s.targetLanguage = TargetLanguage::zhCn;
    }
    Q_INVOKABLE void resetSettings() { AppSettings::useFreshDefaultsForTests(); }
};

QByteArray baiduReply(const QString &dst)
{
    return QJsonDocument(QJsonObject{{u"from"_s, u"en"_s},
                                     {u"to"_s, u"zh"_s},
                                     {u"trans_result"_s, QJsonArray{QJsonObject{{u"src"_s, u"x"_s},
                                                                                {u"dst"_s, dst}}}}})
        .toJson();
}

class LyricsInfoSetup : public QObject {
    Q_OBJECT

public Q_SLOTS:
    // Qt Quick Test calls this slot by its name once the engine exists, before the QML under test
    // is loaded, so the data and the probe are in place for the first scene.
    void qmlEngineAvailable(QQmlEngine *engine)
    {
        recordEngineWarnings(engine);
        setAppLanguage(u"en"_s);
        AppSettings::useFreshDefaultsForTests();
        m_database = std::make_unique<LibraryTestDatabase>();
        Song s;
        s.id = u"s1"_s;
        s.title = u"Song"_s;
        // Two lines carry a translation in brackets that can be separated; the third has none, and
        // it is also the one the server fails to translate.
        s.lyric = u"[00:01.00]Hello【你好】\n[00:02.00]World【世界】\n[00:03.00]Again"_s;
        awaitTask(saveLibrarySongs({LibrarySong(s)}));
        // Gives the song its local row before the offset is written to it.
        awaitTask(createLocalSongs({s.id}));
        awaitTask(setLyricOffset(s.id, 500));
        m_service = std::make_unique<FakeHttpServer>();
        m_service->route(u"GET"_s, u"/api/trans/vip/translate"_s, [](const FakeRequest &request) {
            const QString q = request.queryValue(u"q"_s).value_or(QString());
            if (q == u"Again"_s)
                return FakeResponse::json("{\"trans_result\": [");
            // Echoes the request behind a prefix, so a scene can see which line a translation
            // belongs to.
            return FakeResponse::json(baiduReply(u"译："_s + q));
        });
        m_probe.service = m_service.get();
        // The engine does not own this instance. It is a member of the setup object, which lives
        // until the test run has returned.
        qmlRegisterSingletonInstance("VelloriaTest", 1, 0, "Probe", &m_probe);
    }
    void cleanupTestCase()
    {
        m_database.reset();
        m_service.reset();
        AppSettings::resetForTests();
    }

private:
    std::unique_ptr<LibraryTestDatabase> m_database;
    std::unique_ptr<FakeHttpServer> m_service;
    LyricsInfoProbe m_probe;
};

int main(int argc, char **argv)
{
    TestEnvironment::setUp();
    recordRunWarnings();
    int failed = 0;
    {
        // The inner scope destroys the setup before the warnings are evaluated, so those raised
        // while it is torn down are counted too.
        LyricsInfoSetup setup;
        failed =
            quick_test_main_with_setup(argc, argv, "lyricsinfo", QUICK_TEST_SOURCE_DIR, &setup);
    }
    return endRunWithWarnings(failed);
}

#include "tst_lyricsinfoquick.moc"
