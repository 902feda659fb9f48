#include "core/appruntime.h"
#include "core/appsettings.h"
#include "core/events.h"
#include "core/localization.h"
#include "core/settingsstore.h"
#include "servers/musicserversettings.h"
#include "librarytestdatabase.h"
#include "qmlguard.h"
#include "testenvironment.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QQmlEngine>
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest>

#include <memory>

Q_IMPORT_QML_PLUGIN(VelloriaPlugin)

using namespace Qt::StringLiterals;

// What the scenes check beyond the views: the groups as stored, and the
// volume events the pages post.
class SettingsPagesProbe : public QObject {
    Q_OBJECT
public:
    SettingsPagesProbe()
    {
        m_volume = AppRuntime::eventBus().listen<VolumeChangedEvent>(
            nullptr, [this](const VolumeChangedEvent &) { ++m_volumeEvents; });
    }
    ~SettingsPagesProbe() override { m_volume.cancel(); }

    Q_INVOKABLE int volumeEvents() const { return m_volumeEvents; }
    // The group under `key` as the preferences store holds it; empty when
    // nothing was saved.
    Q_INVOKABLE QVariantMap stored(const QString &key) const
    {
        return QJsonDocument::fromJson(readSettingText(key).value_or(QByteArray()))
            .object()
            .toVariantMap();
    }
    Q_INVOKABLE void reset()
    {
        AppSettings::useFreshDefaultsForTests();
        for (const QString &key : {u"replay_gain_settings"_s, u"transform_settings"_s})
            removeSetting(key);
        m_volumeEvents = 0;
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
        return AppSettings::replayGain().preAmplification;
    }

private:
    Subscription m_volume;
    int m_volumeEvents = 0;
};

class SettingsPagesSetup : public QObject {
    Q_OBJECT

public Q_SLOTS:
    void qmlEngineAvailable(QQmlEngine *engine)
    {
        recordEngineWarnings(engine);
        setAppLanguage(u"en"_s);
        openPreferences();
        m_database = std::make_unique<LibraryTestDatabase>();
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
    SettingsPagesProbe m_probe;
};

int main(int argc, char **argv)
{
    TestEnvironment::setUp();
    recordRunWarnings();
    int failed = 0;
    {
        SettingsPagesSetup setup;
        failed =
            quick_test_main_with_setup(argc, argv, "settingspages", QUICK_TEST_SOURCE_DIR, &setup);
    }
    return endRunWithWarnings(failed);
}

#include "tst_settingspagesquick.moc"
