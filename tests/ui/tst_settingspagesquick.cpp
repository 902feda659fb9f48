/*
 * Runs the Qt Quick Test scenes for the settings pages and gives them a C++ probe for what QML
 * cannot see. The setup object prepares language, preferences and database when the engine is
 * ready, then registers the probe as the singleton VelloriaTest.Probe. Scenes change settings
 * through the pages or the probe, then read back the held settings, the stored JSON and the counts
 * of volume, settings and theme events. Since all of that is shared state, reset() returns it to a
 * known start.
 */
#include "core/appruntime.h"
#include "core/appsettings.h"
#include "core/events.h"
#include "core/localization.h"
#include "core/settingsstore.h"
#include "servers/musicserversettings.h"
#include "librarytestdatabase.h"
#include "qmlguard.h"
#include "testenvironment.h"
#include "ui/overlay/toastlist.h"
#include "ui/theme/themenotifier.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QQmlEngine>
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest>

#include <memory>

// A statically linked QML plugin is kept by the linker only if something refers to it, which this
// macro does.
Q_IMPORT_QML_PLUGIN(VelloriaPlugin)

using namespace Qt::StringLiterals;

// What the scenes check beyond the views: the groups as stored, and the
// volume events the pages post.
class SettingsPagesProbe : public QObject {
    Q_OBJECT
public:
    // The bus listeners are given no context object, so nothing but the destructor's cancel()
    // calls ends them before the captured `this` goes. The theme connection has `this` as its
    // context and ends by itself.
    SettingsPagesProbe()
    {
        m_volume = AppRuntime::eventBus().listen<VolumeChangedEvent>(
            nullptr, [this](const VolumeChangedEvent &) { ++m_volumeEvents; });
        m_settings = AppRuntime::eventBus().listen<SettingsChangedEvent>(
            nullptr, [this](const SettingsChangedEvent &) { ++m_settingsEvents; });
        connect(&ThemeNotifier::instance(), &ThemeNotifier::themeChanged, this,
                [this] { ++m_themeChanges; });
    }
    ~SettingsPagesProbe() override
    {
        m_volume.cancel();
        m_settings.cancel();
    }

    Q_INVOKABLE int volumeEvents() const { return m_volumeEvents; }
    Q_INVOKABLE int settingsEvents() const { return m_settingsEvents; }
    Q_INVOKABLE int themeChanges() const { return m_themeChanges; }
    // The theme the root view holds: its primary colour as ARGB and its mode
    // ("system", "light", "dark").
    Q_INVOKABLE double rootPrimaryColor() const
    {
        // An opaque ARGB value such as 0xFF000000 is too large for a signed 32-bit int; a double
        // carries it to QML exactly.
        return double(ThemeNotifier::instance().config().primaryColor);
    }
    Q_INVOKABLE QString rootThemeMode() const
    {
        return QString::fromLatin1(QMetaEnum::fromType<ThemeNotifier::ThemeMode>().valueToKey(
            int(ThemeNotifier::instance().themeMode())));
    }
    Q_INVOKABLE void setRootPrimaryColor(double argb)
    {
        ThemeConfig config = ThemeNotifier::instance().config();
        config.primaryColor = QRgb(qint64(argb));
        ThemeNotifier::instance().setConfig(config);
        // Cleared after setConfig(), so the change made here is not counted as one made by the
        // scene.
        m_themeChanges = 0;
    }
    Q_INVOKABLE void setThemeType(int type) { AppSettings::theme().themeType = ThemeType(type); }
    Q_INVOKABLE void setLyricTextSize(double points)
    {
        AppSettings::theme().playingLyricTextSize = points;
    }
    // The newest toast's text; empty for none.
    Q_INVOKABLE QString lastToast() const { return ToastList::instance().toasts().value(0).second; }
    // The group under `key` as the preferences store holds it; empty when
    // nothing was saved.
    Q_INVOKABLE QVariantMap stored(const QString &key) const
    {
        // With no saved text the document is null and the map is empty, so a scene can check that
        // nothing was written.
        return QJsonDocument::fromJson(readSettingText(key).value_or(QByteArray()))
            .object()
            .toVariantMap();
    }
    Q_INVOKABLE void reset()
    {
        AppSettings::useFreshDefaultsForTests();
        for (const QString &key :
             {u"replay_gain_settings"_s, u"transform_settings"_s, u"theme_settings"_s})
            removeSetting(key);
        ThemeNotifier::instance().setConfig(ThemeConfig());
        ToastList::instance().clear();
        // The counters are cleared last because the setConfig() call above can itself raise
        // themeChanged.
        m_volumeEvents = 0;
        m_settingsEvents = 0;
        m_themeChanges = 0;
    }
    Q_INVOKABLE void setPreAmplification(double decibels)
    {
        AppSettings::replayGain().preAmplification = decibels;
    }
    Q_INVOKABLE QStringList storedAutoDownloadKeys() const
    {
        return stored(u"transform_settings"_s).value(u"autoDownloadSongTypes"_s).toStringList();
    }
    Q_INVOKABLE double heldPreAmplification() const
    {
        // Reads the value in memory, while stored() reads what was saved; a scene can compare the
        // two to see whether an edit was only held or also written.
        return AppSettings::replayGain().preAmplification;
    }

private:
    Subscription m_volume;
    Subscription m_settings;
    int m_volumeEvents = 0;
    int m_settingsEvents = 0;
    int m_themeChanges = 0;
};

class SettingsPagesSetup : public QObject {
    Q_OBJECT

public Q_SLOTS:
    // Qt Quick Test calls this slot by name once an engine exists and before its scenes load, so
    // the singleton is registered in time for their import.
    void qmlEngineAvailable(QQmlEngine *engine)
    {
        recordEngineWarnings(engine);
        setAppLanguage(u"en"_s);
        openPreferences();
        m_database = std::make_unique<LibraryTestDatabase>();
        // Needs the preferences opened above, since it removes stored groups.
        m_probe.reset();
        qmlRegisterSingletonInstance("VelloriaTest", 1, 0, "Probe", &m_probe);
    }
    void cleanupTestCase()
    {
        m_database.reset();
        AppSettings::resetForTests();
    }

private:
    std::unique_ptr<LibraryTestDatabase> m_database;
    // Registered with QML by address, so it must outlive the engine; the setup object in main()
    // holds it until the test run returns.
    SettingsPagesProbe m_probe;
};

int main(int argc, char **argv)
{
    TestEnvironment::setUp();
    recordRunWarnings();
    // The block destroys the setup, and with it the probe's subscriptions, before the warnings are
    // evaluated.
    int failed = 0;
    {
        SettingsPagesSetup setup;
        failed =
            quick_test_main_with_setup(argc, argv, "settingspages", QUICK_TEST_SOURCE_DIR, &setup);
    }
    return endRunWithWarnings(failed);
}

#include "tst_settingspagesquick.moc"
