#include "qmlguard.h"
#include "testenvironment.h"

#include <QQmlEngine>
#include <QStringList>
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest>

Q_IMPORT_QML_PLUGIN(VelloriaPlugin)

// The dialogs driven by taps and keys in a real QML scene. Any QML or Qt
// warning on the way fails the run, as the smoke test does for the pages.
class DialogsSetup : public QObject {
    Q_OBJECT

public Q_SLOTS:
    void qmlEngineAvailable(QQmlEngine *engine) { recordEngineWarnings(engine); }
};

int main(int argc, char **argv)
{
    TestEnvironment::setUp();
    recordRunWarnings();
    DialogsSetup setup;
    const int failed =
        quick_test_main_with_setup(argc, argv, "dialogs", QUICK_TEST_SOURCE_DIR, &setup);
    return endRunWithWarnings(failed);
}

#include "tst_dialogs.moc"
