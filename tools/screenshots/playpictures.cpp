/*
 * Photographs the play commands' dialogs by starting each question without awaiting it, saving the
 * window while the dialog is open, then closing the overlay and awaiting the question to its end.
 * The mobile-network prompt is taken in the window's own size and in portrait, the transcode
 * question and the transcode wait in the own size only. The four pictures share one
 * ViewPlayContext and the engine's overlay notifier.
 */
#include "playpictures.h"
#include "picturefile.h"

#include "core/localization.h"
#include "ui/appstate/appnotifiers.h"
#include "ui/overlay/modaloverlaynotifier.h"
#include "ui/overlay/viewplaycontext.h"

#include <QCoroTimer>
#include <QQuickWindow>

#include <cstdio>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// The overlay's 200 ms transition, counted in frames where drawing is slow.
QCoro::Task<> settle(QQuickWindow *window)
{
    // With the twenty rounds of 15 ms below, at least 550 ms in all.
    co_await QCoro::sleepFor(250ms);
    for (int i = 0; i < 20; ++i) {
        window->update();
        co_await QCoro::sleepFor(15ms);
    }
}

// Zero asks the mobile-network question, any other number the transcode one. The context is taken
// by value, so the coroutine's frame keeps it alive while the dialog is open.
QCoro::Task<> ask(std::shared_ptr<ViewPlayContext> context, int which)
{
    if (which == 0)
        co_await context->confirmMobileNetworkPlayback();
    else
        co_await context->confirmDialog(
            pickText(
                u"目前直接播放需要转码的歌曲会在转码完成时停顿一下，是否要等待转码完成后再播放？\n\n后续可在设置中调整此选项。"_s,
                u"Currently, directly playing songs that need to be transcoded will pause when the transcoding is completed. Do you want to wait until the transcoding is completed before playing?\n\nYou can adjust this option in the settings later."_s),
            pickText(u"是"_s, u"Yes"_s), pickText(u"否"_s, u"No"_s));
}

} // namespace

QCoro::Task<int> takePlayPromptPictures(QQmlEngine *engine, QQuickWindow *window, QDir dir)
{
    auto *overlay = appNotifier<ModalOverlayNotifier>(engine);
    if (!overlay)
        co_return -1;
    auto context = std::make_shared<ViewPlayContext>(engine);
    int written = 0;
    const QSize landscape = window->size();
    for (const auto &[size, suffix] :
         {std::pair{landscape, u""_s}, {QSize(600, 900), u"_portrait"_s}}) {
        window->resize(size);
        co_await settle(window);
        // Held, not awaited: the task runs up to its first suspension by itself, and awaiting it
        // here would wait for an answer that nobody gives.
        QCoro::Task<> asking = ask(context, 0);
        co_await settle(window);
        if (!savePicture(window, dir, u"dialog_mobile_network"_s + suffix))
            co_return -1;
        // Closing comes before awaiting the question, because it is the closing that ends it.
        co_await overlay->closeModalOverlay();
        co_await std::move(asking);
        ++written;
    }
    // Back to the first size before the remaining dialogs are drawn.
    window->resize(landscape);
    co_await settle(window);

    QCoro::Task<> question = ask(context, 1);
    co_await settle(window);
    if (!savePicture(window, dir, u"dialog_transcode_question"_s))
        co_return -1;
    co_await overlay->closeModalOverlay();
    co_await std::move(question);
    ++written;

    // The wait needs no cancel action here, so its callback is empty.
    context->showCancellableLoading(pickText(u"正在转码"_s, u"Transcoding..."_s), [] {});
    co_await settle(window);
    if (!savePicture(window, dir, u"dialog_transcode_wait"_s))
        co_return -1;
    co_await overlay->closeModalOverlay();
    co_await settle(window);
    ++written;
    co_return written;
}
