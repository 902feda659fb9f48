/*
 * Gives one library song a lyric with inline translations and an offset, pictures it on the lyrics
 * info page, has it translated by a small HTTP server on loopback, and then pictures the API
 * settings page for two services. The stored song and the app-wide API settings are both changed
 * on the way, so their earlier values are copied first and written back at the end. The server is
 * a local of the coroutine and so keeps answering through every wait in it.
 */
#include "lyricsinfopictures.h"
#include "picturefile.h"

#include "core/appsettings.h"
#include "core/enums.h"
#include "data/localsongqueries.h"
#include "data/songqueries.h"
#include "ui/appstate/appnotifiers.h"
#include "ui/lyrics/lyricsinfopagemodel.h"
#include "ui/overlay/modaloverlaynotifier.h"
#include "ui/shell/router.h"

#include <QCoroTimer>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>
#include <QUrlQuery>

#include <algorithm>
#include <cstdio>
#include <memory>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// The text in full-width brackets is the inline translation. The two lines of note names have
// none, so the page is shown with both translated and untranslated lines.
const QString kLyric = u"[ti:晴天]\n"
                       "[00:12.500]故事的小黄花【The little yellow flower of the story】\n"
                       "[00:16.200]从出生那年就飘着【Has drifted since the year it was born】\n"
                       "[00:20.800]童年的荡秋千【The swing of childhood】\n"
                       "[00:24.100]随记忆一直晃到现在【Sways with memory until now】\n"
                       "[00:29.000]Re So So Si Do Si La\n"
                       "[00:33.400]So La Si Si Si Si La Si La So\n"
                       "[00:38.600]吹着前奏望着天空【Playing the prelude, gazing at the sky】\n"
                       "[00:43.000]我想起花瓣试着掉落【I recall the petals trying to fall】"_s;

// A web translator on loopback that answers in the public endpoint's shape:
// each line comes back with "（译）" in front.
class LoopbackTranslator : public QTcpServer {
public:
    // No port is given to listen, so the system picks a free one. One newConnection signal can
    // stand for several waiting sockets, hence the loop. Each socket is also the context of its
    // own handlers and deletes itself once disconnected.
    LoopbackTranslator()
    {
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [socket] { answer(socket); });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
        listen(QHostAddress::LocalHost);
    }
    // Reads the port back from the server, so it is of use only once the constructor has started
    // listening.
    QString address() const
    {
        return u"http://127.0.0.1:%1/translate_a/single"_s.arg(serverPort());
    }

private:
    static void answer(QTcpSocket *socket)
    {
        // Only a whole request head is answered.
        if (!socket->peek(64 * 1024).contains("\r\n\r\n"))
            return;
        const QByteArray request = socket->readAll();
        // The second word of the request line is the target, and value(1) gives an empty one when
        // it is absent. A target ending in ?q=hi%20you yields the line "hi you", which is answered
        // as "（译）hi you" beside the original.
        const QByteArray target = request.split(' ').value(1);
        const QString line = QUrlQuery(QUrl(QString::fromUtf8(target)).query())
                                 .queryItemValue(u"q"_s, QUrl::FullyDecoded);
        const QJsonArray segment{QString(u"（译）"_s + line), line};
        const QByteArray body =
            QJsonDocument(QJsonArray{QJsonArray{segment}}).toJson(QJsonDocument::Compact);
        // The length is that of the UTF-8 body in bytes, not in characters. Disconnecting still
        // sends what is waiting to be written, and each further request needs a new connection.
        socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json; charset=utf-8\r\n"
                      "Connection: close\r\nContent-Length: " +
                      QByteArray::number(body.size()) + "\r\n\r\n" + body);
        socket->disconnectFromHost();
    }
};

QCoro::Task<> settleFrames(QQuickWindow *window)
{
    co_await QCoro::sleepFor(400ms);
    for (int i = 0; i < 10; ++i) {
        window->update();
        co_await QCoro::sleepFor(20ms);
    }
}

// Several items can carry the same name, so the first visible one is preferred, then the last one
// found. Null means that no such item exists.
QObject *shownPage(QQuickWindow *window, const QString &name)
{
    const QList<QQuickItem *> pages = window->findChildren<QQuickItem *>(name);
    for (QQuickItem *page : pages)
        if (page->isVisible())
            return page;
    return pages.isEmpty() ? nullptr : pages.last();
}

} // namespace

QCoro::Task<int> takeLyricsInfoPictures(QQmlEngine *engine, QQuickWindow *window, QDir dir)
{
    auto *overlay = appNotifier<ModalOverlayNotifier>(engine);
    const QList<LibrarySong> songs = co_await getAllLibrarySongs(SortType::addTimeAsc);
    if (!overlay || songs.isEmpty())
        co_return -1;
    const QString songId = songs.first().id;
    // The stored entry is kept untouched in local while a copy is changed, so that it can be
    // written back at the end. A song without an entry starts from a new one holding only its id.
    std::optional<LocalSong> local = co_await getLocalSong(songId);
    LocalSong stored = local.value_or(LocalSong(songId));
    stored.savedLyrics = kLyric;
    stored.lyricOffset = 500;
    co_await saveLocalSong(stored);
    // A copy, not a reference: the lines below change the shared settings in place.
    const CustomApiSettings before = AppSettings::customApi();
    LoopbackTranslator translator;
    AppSettings::customApi().translationType = TranslationType::google;
    AppSettings::customApi().translationGoogleUrl = translator.address();
    AppSettings::customApi().targetLanguage = TargetLanguage::enUs;
    int written = 0;

    Router::instance().go(Router::locationOf(u"/lyrics_info"_s, {{u"id"_s, songId}}));
    co_await settleFrames(window);
    if (!savePicture(window, dir, u"lyrics_info_offset"_s))
        co_return -1;
    ++written;

    // The model is read as a plain object and then cast, so a missing page and a model of another
    // type both end as null.
    QObject *page = shownPage(window, u"lyricsInfoPage"_s);
    auto *model =
        page ? qobject_cast<LyricsInfoPageModel *>(page->property("model").value<QObject *>())
             : nullptr;
    if (!model) {
        std::fprintf(stderr, "no lyrics info page shown\n");
        co_return -1;
    }
    QMetaObject::invokeMethod(page, "openMenu");
    co_await settleFrames(window);
    if (!savePicture(window, dir, u"lyrics_info_menu"_s))
        co_return -1;
    ++written;

    // The model may be destroyed while this coroutine is suspended, and the guarded pointer then
    // turns null. It is tested before the picture, so a page that has gone is not saved as the
    // translated one.
    const QPointer<LyricsInfoPageModel> held(model);
    co_await model->onLyricsInfoMenuAction(PopupMenuType::translateLyrics);
    co_await settleFrames(window);
    if (!held || !savePicture(window, dir, u"lyrics_info_translated"_s))
        co_return -1;
    ++written;

    // The custom-API page with each service's own rows.
    for (const TranslationType type : {TranslationType::google, TranslationType::baidu}) {
        // The service is set before the page is opened, so the page comes up with the rows that
        // belong to it.
        AppSettings::customApi().translationType = type;
        if (type == TranslationType::baidu) {
            AppSettings::customApi().translationAppId = u"20240101000123456"_s;
            AppSettings::customApi().translationAppKey = u"not-a-real-key"_s;
        }
        Router::instance().go(u"/settings/custom_api"_s);
        co_await settleFrames(window);
        // The translation section is the last one: the list scrolled to its end.
        QObject *apiPage = shownPage(window, u"customApiSettingsPage"_s);
        if (auto *list = apiPage ? apiPage->findChild<QQuickItem *>(u"settingsList"_s) : nullptr) {
            // With content of 1500, a view of 600 and a margin of 50 this gives 850. A short list
            // of 400 would give -250, which is held at 0 below.
            const qreal end = list->property("contentHeight").toReal() - list->height() -
                              list->property("topMargin").toReal();
            list->setProperty("contentY", std::max<qreal>(end, 0));
        }
        co_await settleFrames(window);
        if (!savePicture(window, dir,
                         type == TranslationType::google ? u"settings_custom_api_google"_s
                                                         : u"settings_custom_api_baidu"_s))
            co_return -1;
        ++written;
        // Going home between the two services makes the next round open the settings page anew.
        Router::instance().go(u"/"_s);
        co_await settleFrames(window);
    }

    AppSettings::customApi() = before;
    // For a song that had no entry before, this writes one with only the id, which drops the lyric
    // and the offset set above.
    co_await saveLocalSong(local.value_or(LocalSong(songId)));
    co_return written;
}
