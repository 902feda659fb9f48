#include "overlay.h"
#include "startup.h"

#include "core/clock.h"

#include <QApplication>
#include <QQmlApplicationEngine>
#include <QtQml/qqmlextensionplugin.h>

#include <algorithm>
#include <clocale>

#include <sys/resource.h>
#include <sys/stat.h>

Q_IMPORT_QML_PLUGIN(VelloriaPlugin)

using namespace Qt::StringLiterals;

namespace {

// The player's connections, the downloads and the cached files each hold a
// descriptor, and so does whatever another program opens to the proxy: the
// usual soft limit of 1024 is too near. Capped, since some libraries walk
// every possible descriptor when they start a process.
void raiseDescriptorLimit()
{
    constexpr rlim_t kEnough = 65536;
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return;
    const rlim_t wanted =
        limit.rlim_max == RLIM_INFINITY ? kEnough : std::min(limit.rlim_max, kEnough);
    if (limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur < wanted) {
        limit.rlim_cur = wanted;
        ::setrlimit(RLIMIT_NOFILE, &limit);
    }
}

} // namespace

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
    raiseDescriptorLimit();
    Startup::tuneMemoryAllocator();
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
