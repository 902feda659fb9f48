#include "overlay.h"
#include "startup.h"

#include "core/clock.h"

#include <QApplication>
#include <QQmlApplicationEngine>
#include <QtQml/qqmlextensionplugin.h>

#include <clocale>

#include <sys/stat.h>

Q_IMPORT_QML_PLUGIN(VelloriaPlugin)

using namespace Qt::StringLiterals;

int main(int argc, char **argv)
{
    // Everything this process creates is its user's alone: the database, the
    // log, the preferences, the caches and whatever Qt, SQLite and libmpv
    // write into them. A file meant for others (an export) sets its own mode.
    ::umask(S_IRWXG | S_IRWXO);
    if (isOverlayInvocation(argc, argv))
        return overlayMain(argc, argv);

    // Before any thread exists: the environment is changed here.
    pinLocalTimeZone();
    // Widgets only for the tray; the window itself is Qt Quick.
    QApplication app(argc, argv);
    app.setApplicationName(u"velloria"_s);
    app.setQuitOnLastWindowClosed(false);
    // libmpv refuses to start under a numeric locale other than C.
    std::setlocale(LC_NUMERIC, "C");

    QQmlApplicationEngine engine;
    // Eager: runs until its first wait, then goes on inside the event loop.
    auto started = Startup::runMain(&engine);
    return app.exec();
}
