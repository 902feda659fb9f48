/*
 * Puts the app's overlays on screen one after another, waits for them to be drawn, saves a picture
 * and takes them down again. The confirm dialog and the action sheet are built from inline QML by
 * overlayPicture; the others are opened through the notifiers, the toolbar and the toast functions
 * that the app itself uses. The task of an opened overlay is kept and awaited only after the
 * overlay has been closed. Window size, overlays and toasts are shared state, so each step relies
 * on the one before having cleaned up.
 */
#include "dialogpictures.h"
#include "picturefile.h"

#include "core/appruntime.h"
#include "core/localization.h"
#include "ui/appstate/appnotifiers.h"
#include "ui/appstate/versionupdatenotifier.h"
#include "ui/overlay/dialogroutes.h"
#include "ui/overlay/modaloverlaynotifier.h"
#include "ui/overlay/toastlist.h"

#include <QCoroTimer>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include <cstdio>
#include <memory>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

const QByteArray confirmQml = R"qml(import Velloria
ConfirmDialog {
    title: AppTexts.pick("删除歌单", "Delete playlist")
    message: AppTexts.pick("确定要删除歌单“公路旅行”吗？其中的歌曲仍留在曲库里。",
                           "Are you sure you want to delete the playlist \"Road trip\"? Its songs stay in the library.")
    confirmColor: "#F44336"
    confirmTextColor: "white"
    showCancel: true
})qml";

// The rows differ on purpose: both marks, a leading mark only, no mark, and a disabled row, so one
// picture covers these layouts.
const QByteArray sheetQml = R"qml(import Velloria
ActionSheet {
    title: AppTexts.pick("排序方式", "Sort by")
    items: [
        ActionSheetItem { title: AppTexts.pick("添加时间", "Date added"); leading: "\u25F7"; trailing: "\u2713" },
        ActionSheetItem { title: AppTexts.pick("标题", "Title"); leading: "A" },
        ActionSheetItem { title: AppTexts.pick("艺术家", "Artist") },
        ActionSheetItem { title: AppTexts.pick("评分（服务器不支持）", "Rating (not offered by this server)"); enabled: false },
        ActionSheetItem { title: AppTexts.pick("随机", "Random"); leading: "\u21C4" }
    ]
})qml";

QCoro::Task<> settleFrame(QQuickWindow *window)
{
    // The overlay's and the routes' transitions take 200 ms, counted in
    // frames where drawing is slow (blur under a software GL): wait for
    // both the time and 20 frames.
    co_await QCoro::sleepFor(250ms);
    // Shared: the render thread's frames arrive queued, and one may still be
    // delivered after the disconnect below, when this frame is gone.
    const auto frames = std::make_shared<int>(0);
    // Each swapped frame asks for the next, which keeps an otherwise idle window drawing. With the
    // window as context the lambda runs on its thread, the one that also reads the counter, so a
    // plain int is enough.
    const QMetaObject::Connection counting =
        QObject::connect(window, &QQuickWindow::frameSwapped, window, [window, frames] {
            ++*frames;
            window->update();
        });
    window->update();
    // Gives up after 300 * 10 ms = 3 s, so a window that draws no frames cannot hang the run.
    for (int waited = 0; *frames < 20 && waited < 300; ++waited)
        co_await QCoro::sleepFor(10ms);
    QObject::disconnect(counting);
}

// The last shown item of that name, looked up along the visual tree (pages
// are not QObject children of the window).
QQuickItem *visibleItem(QQuickItem *root, const QString &name)
{
    // Searches depth first and lets later matches replace earlier ones, a match inside a child
    // replacing the child itself. Hidden items are skipped with all they contain; the root is not
    // tested, and null means no match.
    QQuickItem *found = nullptr;
    for (QQuickItem *child : root->childItems()) {
        if (!child->isVisible())
            continue;
        if (child->objectName() == name)
            found = child;
        if (QQuickItem *inner = visibleItem(child, name))
            found = inner;
    }
    return found;
}

// The parameters are taken by value because the coroutine still needs them after its first
// suspension, when a caller's temporaries could be gone.
QCoro::Task<bool> overlayPicture(QQmlEngine *engine, QQuickWindow *window, QDir dir, QString name,
                                 QByteArray qml, ModalOverlayOptions options)
{
    auto *overlay = appNotifier<ModalOverlayNotifier>(engine);
    auto component = std::make_unique<QQmlComponent>(engine);
    // The text is compiled from memory; the made-up URL serves as its base and appears in error
    // messages.
    component->setData(qml, QUrl(u"qrc:/Velloria/screenshots/"_s + name + u".qml"_s));
    if (!component->isReady()) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(name), qPrintable(component->errorString()));
        co_return false;
    }
    // The task starts running at the call and is only kept here. Awaiting it before the close
    // below would wait for a user who never answers.
    auto shown = overlay->showModalOverlay(component.get(), {}, options);
    co_await settleFrame(window);
    const bool saved = savePicture(window, dir, name);
    co_await overlay->closeModalOverlay();
    // Awaited before returning, so that the component, owned by this function, outlives the
    // overlay made from it.
    co_await std::move(shown);
    co_return saved;
}

} // namespace

QCoro::Task<int> takeDialogPictures(QQmlEngine *engine, QQuickWindow *window, QDir dir)
{
    auto *overlay = appNotifier<ModalOverlayNotifier>(engine);
    auto *routes = appNotifier<DialogRoutes>(engine);
    if (!overlay || !routes)
        co_return -1;
    int written = 0;
    const QSize landscape = window->size();
    const QSize portrait(600, 900);

    // Takes both dialogs at the window's own size and then at 600 by 900, four pictures in all.
    for (const auto &[size, suffix] : {std::pair{landscape, u""_s}, {portrait, u"_portrait"_s}}) {
        window->resize(size);
        co_await settleFrame(window);
        if (!co_await overlayPicture(engine, window, dir, u"dialog_confirm"_s + suffix, confirmQml,
                                     {.centeredInLandscape = true}))
            co_return -1;
        if (!co_await overlayPicture(engine, window, dir, u"dialog_action_sheet"_s + suffix,
                                     sheetQml, {}))
            co_return -1;
        written += 2;
    }
    // The remaining pictures are taken at the original size.
    window->resize(landscape);
    co_await settleFrame(window);

    // The text-input dialog, then its validator's message under the field.
    TextInputDialogOptions input;
    input.title = isChineseLocale() ? u"创建歌单"_s : u"Create Playlist"_s;
    input.hint = isChineseLocale() ? u"请输入歌单名"_s : u"Please enter playlist name"_s;
    input.tip = isChineseLocale() ? u"歌单名不能与已有歌单重复"_s
                                  : u"The name must differ from your other playlists"_s;
    input.initialText = u"Road trip"_s;
    // Refuses whatever is entered, so that submitting brings up the message for the second
    // picture.
    input.validator = [](QString) -> QCoro::Task<std::optional<QString>> {
        co_return isChineseLocale() ? u"已有同名歌单"_s : u"A playlist with this name exists"_s;
    };
    auto entered = routes->showTextInputDialog(input);
    co_await settleFrame(window);
    if (!savePicture(window, dir, u"dialog_text_input"_s))
        co_return -1;
    if (TextInputDialogState *state = routes->topTextInput())
        state->submitInputDialog();
    co_await settleFrame(window);
    if (!savePicture(window, dir, u"dialog_text_input_error"_s))
        co_return -1;
    // The validator never accepts, so the dialog has to be dismissed from here; only then can the
    // task awaited below finish.
    for (int i = 0; i < routes->count(); ++i)
        routes->dismiss(routes->data(routes->index(i), DialogRoutes::RouteIdRole).toInt());
    co_await std::move(entered);
    written += 2;

    // The loading overlay, with and without progress.
    auto loading = overlay->showLoadingOverlay(std::nullopt, isChineseLocale() ? u"加载中..."_s
                                                                               : u"Loading..."_s);
    co_await settleFrame(window);
    if (!savePicture(window, dir, u"dialog_loading"_s))
        co_return -1;
    co_await overlay->closeModalOverlay();
    co_await std::move(loading);
    ++written;

    // The version-update dialog, opened from the page's toolbar.
    AppRuntime::setPackageInfo({u"1.1.0"_s, u"110"_s});
    // The offered version, 1.2.0 with number 120, is above the 1.1.0 with 110 set just before, so
    // there is an update to show. The two lists carry the same notes in Chinese and in English.
    if (auto *versions = appNotifier<VersionUpdateNotifier>(engine)) {
        versions->setLatest(LatestVersionInfo{
            u"1.2.0"_s,
            120,
            {u"歌词翻译支持更多语言"_s, u"修复下载暂停后无法继续的问题"_s},
            {u"Lyric translation in more languages"_s, u"Paused downloads resume again"_s}});
    }
    co_await settleFrame(window);
    // Looked up only after a settled frame, which gives the toolbar time to take in the new
    // version.
    QQuickItem *toolbar = visibleItem(window->contentItem(), u"pageToolBar"_s);
    if (toolbar) {
        QMetaObject::invokeMethod(toolbar, "activate", Q_ARG(QVariant, u"Update"_s));
        co_await settleFrame(window);
        if (!savePicture(window, dir, u"dialog_update"_s))
            co_return -1;
        co_await overlay->closeModalOverlay();
        ++written;
    } else {
        // Not treated as a failure: the run goes on and returns 8 instead of 9.
        std::fprintf(stderr, "no page toolbar for the update dialog\n");
    }

    // Toasts stacked at the top right.
    showSuccessToast(isChineseLocale() ? u"复制成功"_s : u"Copy Success"_s);
    showInfoToast(isChineseLocale() ? u"已加入播放队列"_s : u"Added to the play queue"_s);
    showErrorToast(isChineseLocale() ? u"请求的资源不存在"_s : u"Request resource not found"_s);
    co_await settleFrame(window);
    if (!savePicture(window, dir, u"toasts"_s))
        co_return -1;
    // Removes the toasts at once, so that they do not linger over pictures taken afterwards.
    ToastList::instance().clear();
    ++written;
    co_return written;
}
