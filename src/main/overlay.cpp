#include "overlay.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>

#include <cstring>

using namespace Qt::StringLiterals;

bool isOverlayInvocation(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], overlayArgument) == 0)
            return true;
    return false;
}

int overlayMain(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    app.setApplicationName(u"velloria"_s);
    QQmlApplicationEngine engine;
    engine.load(QUrl(u"qrc:/Velloria/shell/DesktopLyricsOverlay.qml"_s));
    if (engine.rootObjects().isEmpty())
        return 1;
    return app.exec();
}
