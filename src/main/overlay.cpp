/*
 * Runs the process as a lyric window instead of the player when the command line asks for it. Once
 * the event loop runs, the notifier wakes the reader for bytes on standard input, and the lines it
 * completes go to the overlay model that the QML view shows. The loop ends when that input does.
 */
#include "overlay.h"

#include "lyrics/desktoplyricmessage.h"
#include "ui/lyrics/desktoplyricsoverlaymodel.h"
#include "ui/overlay/modulepanels.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QSocketNotifier>
#include <QWindow>

#include <cerrno>
#include <cstring>
#include <unistd.h>

using namespace Qt::StringLiterals;

bool isOverlayInvocation(int argc, char **argv)
{
    // Starts at 1, as argv[0] is the program's own path.
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], overlayArgument) == 0)
            return true;
    return false;
}

namespace {

QString titleArgument(const QStringList &arguments)
{
    // With "app --desktop-lyrics-overlay Lyrics", at is 1 and the title is "Lyrics"; with nothing
    // after the flag it stays empty.
    const qsizetype at = arguments.indexOf(QString::fromLatin1(overlayArgument));
    return at >= 0 && at + 1 < arguments.size() ? arguments.at(at + 1) : QString();
}

// Reads what has arrived on standard input and hands each line to the model;
// the end of the input ends the instance.
void readInput(MessageLineReader &reader, QSocketNotifier &notifier)
{
    char buffer[16384];
    const ssize_t count = ::read(STDIN_FILENO, buffer, sizeof buffer);
    if (count < 0 && (errno == EINTR || errno == EAGAIN))
        return;
    if (count <= 0) {
        // An input at its end stays readable, so the notifier would keep firing until the loop
        // stops.
        notifier.setEnabled(false);
        QCoreApplication::quit();
        return;
    }
    for (const QByteArray &line : reader.feed(QByteArrayView(buffer, count)))
        DesktopLyricsOverlayModel::instance().applyLine(line);
}

} // namespace

int overlayMain(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    app.setApplicationName(u"velloria"_s);
    // The lyric window is a tool window; nothing about it asks the app to stay.
    app.setQuitOnLastWindowClosed(false);

    // Declared before the notifier whose slot uses it, so it is destroyed after it.
    MessageLineReader reader;
    QSocketNotifier notifier(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&notifier, &QSocketNotifier::activated, &app,
                     [&reader, &notifier] { readInput(reader, notifier); });

    QQmlApplicationEngine engine;
    engine.load(moduleComponentUrl(u"DesktopLyricsOverlay"_s));
    if (engine.rootObjects().isEmpty())
        return 1;
    if (auto *window = qobject_cast<QWindow *>(engine.rootObjects().constFirst()))
        window->setTitle(titleArgument(app.arguments()));
    return app.exec();
}
