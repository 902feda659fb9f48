/*
 * Runs the QML tests under QUICK_TEST_SOURCE_DIR and gives them a C++ probe to call from script.
 * The setup object is handed the QML engine, prepares language, preferences and default settings,
 * and registers the probe as a singleton. Through the probe a test changes player settings, then
 * reads back what was stored and what the status-bar and overlay fakes recorded. Settings, the
 * delayed save and the controller instances are shared by the whole process, so reset() is what
 * separates one test from the next.
 */
#include "core/appsettings.h"
#include "core/debounce.h"
#include "core/localization.h"
#include "core/settingsstore.h"
#include "core/tasks.h"
#include "desktop/desktoplyricscontroller.h"
#include "desktop/statusbarcontroller.h"
#include "desktopfakes.h"
#include "playback/playermanager.h"
#include "qmlguard.h"
#include "servers/musicserversettings.h"
#include "testenvironment.h"
#include "ui/settings/lyricssettingspagestate.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QQmlEngine>
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest>

#include <memory>

Q_IMPORT_QML_PLUGIN(VelloriaPlugin)

using namespace Qt::StringLiterals;

// The lyric settings page's neighbours as recordings: the status-bar item and
// the overlay window behind the app's real controllers, over an engine with
// nothing queued.
class LyricsSettingsProbe : public QObject {
    Q_OBJECT
public:
    LyricsSettingsProbe() : m_statusBar(&m_native, m_manager), m_desktop(m_manager, m_host)
    {
        // Code that looks the controllers up through their static instance now gets these two,
        // which are wired to the recording fakes.
        StatusBarController::setInstance(&m_statusBar);
        DesktopLyricsController::setInstance(&m_desktop);
    }
    ~LyricsSettingsProbe() override
    {
        // The members are destroyed after this body, so the instance pointers are cleared here
        // before they could dangle.
        StatusBarController::setInstance(nullptr);
        DesktopLyricsController::setInstance(nullptr);
    }

    Q_INVOKABLE void reset()
    {
        // A save still waiting from an earlier test would write "player_settings" again after the
        // removal below.
        lyricSettingsSaveDebounced().cancel();
        AppSettings::useFreshDefaultsForTests();
        removeSetting(u"player_settings"_s);
        m_native.calls.clear();
        m_host.calls.clear();
        m_host.messages.clear();
        // Either condition is enough, so a test that left just the page flag or just the window
        // behind gets both undone.
        if (m_desktop.desktopLyricsOpen() || m_desktop.inLyricSettingsPage()) {
            m_desktop.setInLyricSettingsPage(false);
            fireAndForgetClose();
        }
    }
    Q_INVOKABLE void setPlayer(const QVariantMap &fields)
    {
        PlayerSettings &player = AppSettings::player();
        for (auto it = fields.cbegin(); it != fields.cend(); ++it) {
            // Keys are matched to property names at run time, so a misspelled one aborts the run
            // instead of being ignored.
            const int index = PlayerSettings::staticMetaObject.indexOfProperty(it.key().toUtf8());
            if (index < 0)
                qFatal("no player setting %s", qPrintable(it.key()));
            PlayerSettings::staticMetaObject.property(index).writeOnGadget(&player, it.value());
        }
    }
    // The group under "player_settings" as stored; empty when nothing was saved.
    Q_INVOKABLE QVariantMap stored() const
    {
        // A missing value becomes an empty byte array, which parses to a null document and so to
        // an empty map; text that is not valid JSON ends the same way.
        return QJsonDocument::fromJson(readSettingText(u"player_settings"_s).value_or(QByteArray()))
            .object()
            .toVariantMap();
    }
    Q_INVOKABLE bool savePending() const { return lyricSettingsSaveDebounced().isPending(); }
    Q_INVOKABLE QStringList statusCalls() const { return m_native.calls; }
    Q_INVOKABLE QStringList overlayCalls() const { return m_host.calls; }
    Q_INVOKABLE bool overlayOpen() const { return m_desktop.desktopLyricsOpen(); }
    Q_INVOKABLE bool inLyricSettingsPage() const { return m_desktop.inLyricSettingsPage(); }
    // Each message as {inSettingPage, isPlaying, useLastLyric, settings: {...}}.
    Q_INVOKABLE QVariantList overlayMessages() const
    {
        QVariantList list;
        for (const DesktopLyricMessage &message : m_host.messages) {
            QVariantMap settings;
            if (message.playerSettings) {
                const QMetaObject &meta = PlayerSettings::staticMetaObject;
                // Starting at propertyOffset() takes the properties PlayerSettings itself
                // declares. A message without settings gives an empty map, and hasSettings tells
                // the two cases apart.
                for (int i = meta.propertyOffset(); i < meta.propertyCount(); ++i)
                    settings.insert(QString::fromLatin1(meta.property(i).name()),
                                    meta.property(i).readOnGadget(&*message.playerSettings));
            }
            list.append(QVariantMap{{u"inSettingPage"_s, message.inSettingPage},
                                    {u"isPlaying"_s, message.isPlaying},
                                    {u"useLastLyric"_s, message.useLastLyric},
                                    {u"hasSettings"_s, message.playerSettings.has_value()},
                                    {u"settings"_s, settings}});
        }
        return list;
    }

private:
    void fireAndForgetClose()
    {
        fireAndForget(m_desktop.closeDesktopLyrics(true), u"closing the overlay failed: "_s);
    }

    // The controllers come last because they are constructed from the members above and must be
    // destroyed before them.
    PlayerManager m_manager;
    RecordingStatusBarNative m_native;
    RecordingOverlayHost m_host;
    StatusBarController m_statusBar;
    DesktopLyricsController m_desktop;
};

class LyricsSettingsSetup : public QObject {
    Q_OBJECT

public Q_SLOTS:
    // Qt Quick Test finds this slot by name, and cleanupTestCase() too, so renaming either would
    // silently disable it.
    void qmlEngineAvailable(QQmlEngine *engine)
    {
        recordEngineWarnings(engine);
        setAppLanguage(u"en"_s);
        openPreferences();
        m_probe = std::make_unique<LyricsSettingsProbe>();
        m_probe->reset();
        // QML uses the instance without owning it; m_probe has to keep it alive while the engine
        // can reach it.
        qmlRegisterSingletonInstance("VelloriaTest", 1, 0, "Probe", m_probe.get());
    }
    void cleanupTestCase()
    {
        lyricSettingsSaveDebounced().cancel();
        AppSettings::resetForTests();
    }

private:
    std::unique_ptr<LyricsSettingsProbe> m_probe;
};

int main(int argc, char **argv)
{
    TestEnvironment::setUp();
    recordRunWarnings();
    int failed = 0;
    {
        // The scope destroys the setup and its probe before the run's warnings are evaluated.
        LyricsSettingsSetup setup;
        failed =
            quick_test_main_with_setup(argc, argv, "lyricssettings", QUICK_TEST_SOURCE_DIR, &setup);
    }
    return endRunWithWarnings(failed);
}

#include "tst_lyricssettingsquick.moc"
