/*
 * Opens the menus of the window's menu bar one after another, then the lyric search dialog at
 * three window sizes, and saves a picture of each. Menus are opened by calling their popup
 * function through the QML engine and closed again before the next round. The dialog part needs an
 * overlay notifier and a current queue item; without them the count so far is returned. For that
 * part a loopback HTTP server acts as the lyric service, and the app-wide API settings point to it
 * until the last size is done.
 */
#include "menuspictures.h"
#include "picturefile.h"

#include "core/appsettings.h"
#include "playback/playermanager.h"
#include "ui/appstate/appnotifiers.h"
#include "ui/overlay/modaloverlaynotifier.h"

#include <QCoroTimer>
#include <QJSValue>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTcpServer>
#include <QTcpSocket>

#include <cstdio>
#include <memory>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

QCoro::Task<> settleFrame(QQuickWindow *window)
{
    co_await QCoro::sleepFor(400ms);
    window->update();
    co_await QCoro::sleepFor(100ms);
}

// Calls the container's itemAt by name. The result stays null when the call does not go through,
// and popup then does nothing.
QQuickItem *itemAt(QObject *container, int index)
{
    QQuickItem *item = nullptr;
    QMetaObject::invokeMethod(container, "itemAt", Q_RETURN_ARG(QQuickItem *, item),
                              Q_ARG(int, index));
    return item;
}

// Opens a menu below (or, for a submenu, beside) the item that opens it, as
// the bar and the menus do on a click.
void popup(QQmlEngine *engine, QObject *menu, QQuickItem *opener, bool beside)
{
    if (!menu || !opener)
        return;
    QJSValue self = engine->newQObject(menu);
    // An object without a parent that is handed to the script engine may be deleted by its garbage
    // collector. Setting C++ ownership on both objects rules that out.
    QQmlEngine::setObjectOwnership(menu, QQmlEngine::CppOwnership);
    QQmlEngine::setObjectOwnership(opener, QQmlEngine::CppOwnership);
    // The position is relative to the opener. For one 220 wide and 30 high, a submenu goes to
    // (220, 0) at its side and a bar menu to (0, 30) under it.
    self.property(u"popup"_s)
        .callWithInstance(self,
                          {engine->newQObject(opener), QJSValue(beside ? opener->width() : 0.0),
                           QJSValue(beside ? 0.0 : opener->height())});
}

void closeMenu(QObject *menu)
{
    if (menu)
        QMetaObject::invokeMethod(menu, "close");
}

// A lyric service of a few results, answering every request the same.
class PictureLyricService : public QTcpServer {
public:
    // Listens on a port picked by the system, which the caller reads back with serverPort. Each
    // socket is the context of its own handlers and is deleted once it disconnects.
    PictureLyricService()
    {
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [socket] {
                    if (!socket->readAll().contains("\r\n\r\n"))
                        return;
                    const QByteArray body = answer();
                    socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n"
                                  "Connection: close\r\nContent-Length: " +
                                  QByteArray::number(body.size()) + "\r\n\r\n" + body);
                    socket->disconnectFromHost();
                });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
        listen(QHostAddress::LocalHost);
    }

    // The three results differ in form: the first mostly repeats a time for a line and its
    // translation, the second has one line for each time, and the third has no times at all.
    static QByteArray answer()
    {
        return R"json([
{"title":"Harbour Lights","artist":"Mira Vale","id":"l1","lyrics":"[00:00.500]Morning light across the river\n[00:00.500]晨光洒在河面上\n[00:04.000]Every window slowly waking\n[00:04.000]每扇窗慢慢醒来\n[00:08.000]We walk the long way home tonight\n[00:08.000]今夜我们绕远路回家\n[00:12.000]Under streetlights softly humming\n[00:12.000]路灯轻声哼唱\n[00:16.000]Keep the rhythm, keep it steady"},
{"title":"Harbour Lights (Live)","artist":"Mira Vale","id":"l2","lyrics":"[00:01.000]Lights on the water\n[00:05.000]Boats coming home\n[00:09.000]Nobody hurries\n[00:13.000]Nobody alone"},
{"title":"Harbour Lights","artist":"M. Vale","id":"l3","lyrics":"Lights on the water, boats coming home"}
])json";
    }
};

} // namespace

QCoro::Task<int> takeMenuPictures(QQmlEngine *engine, QQuickWindow *window, QDir dir)
{
    int written = 0;
    // Looked for under the content item first, then from the window itself.
    QQuickItem *bar = window->contentItem()->findChild<QQuickItem *>(u"menuBarShell"_s);
    if (!bar)
        bar = window->findChild<QQuickItem *>(u"menuBarShell"_s);
    if (!bar) {
        std::fprintf(stderr, "no menu bar in the window\n");
        co_return -1;
    }
    QObject *playControl = bar->findChild<QObject *>(u"playControlMenu"_s);

    // Play Control with its two submenus in turn.
    const QList<std::pair<int, QString>> submenus{{6, u"menu_play_mode"_s},
                                                  {7, u"menu_keep_screen_on"_s}};
    const QStringList submenuNames{u"playModeMenu"_s, u"keepScreenOnMenu"_s};
    for (const auto &[index, name] : submenus) {
        // Play Control is opened and left to settle first, because the submenu is placed beside
        // one of its items.
        popup(engine, playControl, itemAt(bar, 1), false);
        co_await settleFrame(window);
        popup(engine, bar->findChild<QObject *>(submenuNames.at(index - 6)),
              itemAt(playControl, index), true);
        co_await settleFrame(window);
        if (!savePicture(window, dir, name))
            co_return -1;
        ++written;
        // Both submenus are closed whichever one was opened, and their parent after them, so the
        // next round starts with all three closed.
        closeMenu(bar->findChild<QObject *>(u"playModeMenu"_s));
        closeMenu(bar->findChild<QObject *>(u"keepScreenOnMenu"_s));
        closeMenu(playControl);
        co_await settleFrame(window);
    }
    const QList<std::pair<int, QString>> menus{
        {0, u"menu_app"_s}, {2, u"menu_window"_s}, {3, u"menu_help"_s}};
    // The index serves both this list and the bar. Play Control at 1 is already pictured and left
    // out of menus, but keeps its place here so that 2 still finds windowMenu.
    const QStringList names{u"appMenu"_s, u"playControlMenu"_s, u"windowMenu"_s, u"helpMenu"_s};
    for (const auto &[index, name] : menus) {
        popup(engine, bar->findChild<QObject *>(names.at(index)), itemAt(bar, index), false);
        co_await settleFrame(window);
        if (!savePicture(window, dir, name))
            co_return -1;
        ++written;
        closeMenu(bar->findChild<QObject *>(names.at(index)));
        co_await settleFrame(window);
    }

    // The lyric search dialog over the playing song, its results from the
    // user's lyric service.
    auto *overlay = appNotifier<ModalOverlayNotifier>(engine);
    if (!overlay || !PlayerManager::instance().currentQueueItem())
        co_return written;
    PictureLyricService service;
    // A copy of the settings, written back after the last size. The service has to be listening
    // before its port goes into the address below.
    const CustomApiSettings saved = AppSettings::customApi();
    AppSettings::customApi().lyricUrl = u"http://127.0.0.1:%1/lyrics"_s.arg(service.serverPort());
    AppSettings::customApi().preferServerApi = false;
    // The overlay is handed a raw pointer, so the component has to outlive each showing. It is
    // held until the function ends, and every round waits for its overlay to finish.
    auto component = std::make_unique<QQmlComponent>(engine);
    // The source is given inline; the URL serves as its base and as its name in error messages.
    component->setData("import Velloria\nLyricSearchDialog {}\n",
                       QUrl(u"qrc:/Velloria/screenshots/lyric_search_dialog.qml"_s));
    if (!component->isReady()) {
        std::fprintf(stderr, "lyric search dialog: %s\n", qPrintable(component->errorString()));
        co_return -1;
    }
    const QSize landscape = window->size();
    for (const auto &[size, name] : {std::pair{landscape, u"lyric_search_dialog"_s},
                                     {QSize(1280, 800), u"lyric_search_dialog_large"_s},
                                     {QSize(600, 900), u"lyric_search_dialog_portrait"_s}}) {
        window->resize(size);
        co_await settleFrame(window);
        // Kept rather than awaited, since the task is awaited only after the overlay has been
        // closed; waiting for it here would leave the dialog open with no picture taken.
        auto shown = overlay->showModalOverlay(component.get());
        // Added to the usual settling time, this gives the dialog time to ask the service and lay
        // out its results.
        co_await QCoro::sleepFor(1500ms);
        co_await settleFrame(window);
        // The outcome is kept until the overlay is closed and its task has ended, so a failed save
        // does not return with the dialog still open.
        const bool ok = savePicture(window, dir, name);
        co_await overlay->closeModalOverlay();
        co_await std::move(shown);
        if (!ok)
            co_return -1;
        ++written;
    }
    window->resize(landscape);
    AppSettings::customApi() = saved;
    co_await settleFrame(window);
    co_return written;
}
