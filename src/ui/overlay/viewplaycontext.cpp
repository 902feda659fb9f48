/*
 * Lets play commands ask questions and show progress through the modal overlay of one QML engine.
 * Each call looks up that engine's ModalOverlayNotifier, and the questions then load a panel
 * component and wait for the overlay's result as a QVariant. The result is mapped so that anything
 * but a clear yes counts as a refusal. Calls that return nothing start their overlay work and do
 * not wait for it.
 */
#include "viewplaycontext.h"

#include "core/logging.h"
#include "core/tasks.h"
#include "modaloverlaynotifier.h"
#include "modulepanels.h"
#include "ui/appstate/globalflags.h"

#include <QQmlComponent>

using namespace Qt::StringLiterals;

namespace {

// Both parameters are taken by value so the coroutine frame owns them while it is suspended; the
// caller has returned long before the overlay closes.
QCoro::Task<> cancelWhenClosed(QCoro::Task<QVariant> shown, std::function<void()> cancel)
{
    co_await std::move(shown);
    // Closed by the play command once the stream is ready, this changes
    // nothing; closed by the user, it ends the wait.
    cancel();
}

} // namespace

MobileNetworkAnswer mobileNetworkAnswerOf(const QVariant &result)
{
    const QString answer = result.toString();
    if (answer == u"lift"_s)
        return MobileNetworkAnswer::lift;
    if (answer == u"liftThisTime"_s)
        return MobileNetworkAnswer::liftThisTime;
    // Unknown text lands here too, as does an invalid QVariant, whose toString() is empty.
    return MobileNetworkAnswer::cancel;
}

ViewPlayContext::ViewPlayContext(QQmlEngine *engine) : m_engine(engine)
{
}

ModalOverlayNotifier *ViewPlayContext::overlay() const
{
    // m_engine is a QPointer, so it also turns null when the engine is destroyed while this
    // context is still held by a running play command.
    if (!m_engine)
        return nullptr;
    // The type id is the same for the whole process and is looked up once; the singleton instance
    // belongs to the engine and is fetched on each call.
    static const int typeId = qmlTypeId("Velloria", 1, 0, "ModalOverlayNotifier");
    return m_engine->singletonInstance<ModalOverlayNotifier *>(typeId);
}

QCoro::Task<MobileNetworkAnswer> ViewPlayContext::confirmMobileNetworkPlayback()
{
    ModalOverlayNotifier *notifier = overlay();
    QQmlComponent *content =
        notifier ? modulePanelComponent(m_engine, u"MobileNetworkPrompt"_s) : nullptr;
    // A null content covers both a missing overlay and a panel that could not be had, so notifier
    // is known to be non-null below.
    if (!content)
        co_return MobileNetworkAnswer::cancel;
    const QVariant result = co_await notifier->showModalOverlay(content);
    co_return mobileNetworkAnswerOf(result);
}

QCoro::Task<bool> ViewPlayContext::confirmDialog(QString message, QString confirmText,
                                                 QString cancelText)
{
    ModalOverlayNotifier *notifier = overlay();
    QQmlComponent *content =
        notifier ? modulePanelComponent(m_engine, u"PlayQuestionDialog"_s) : nullptr;
    if (!content)
        co_return false;
    ModalOverlayOptions options;
    options.centeredInLandscape = true;
    options.centeredInPortrait = true;
    QVariantMap properties;
    properties.insert(u"message"_s, message);
    properties.insert(u"confirmText"_s, confirmText);
    properties.insert(u"cancelText"_s, cancelText);
    const QVariant result = co_await notifier->showModalOverlay(content, properties, options);
    // An overlay closed without an answer gives an invalid QVariant, which counts as no.
    co_return result.isValid() && result.toBool();
}

void ViewPlayContext::showCancellableLoading(const QString &text, std::function<void()> cancel)
{
    ModalOverlayNotifier *notifier = overlay();
    QQmlComponent *content =
        notifier ? modulePanelComponent(m_engine, u"TranscodeWaitPanel"_s) : nullptr;
    // Without a panel, cancel is not called: the wait simply goes on unseen.
    if (!content)
        return;
    ModalOverlayOptions options;
    options.centeredInLandscape = true;
    options.centeredInPortrait = true;
    QVariantMap properties;
    properties.insert(u"text"_s, text);
    fireAndForget(cancelWhenClosed(notifier->showModalOverlay(content, properties, options),
                                   std::move(cancel)),
                  u"显示转码等待失败："_s);
}

void ViewPlayContext::showLoadingOverlay()
{
    if (ModalOverlayNotifier *notifier = overlay())
        notifier->openLoadingOverlay();
}

void ViewPlayContext::showLoadingProgress(double progress, const QString &text)
{
    if (ModalOverlayNotifier *notifier = overlay())
        notifier->openLoadingOverlay(progress, text);
}

void ViewPlayContext::closeModalOverlay()
{
    if (ModalOverlayNotifier *notifier = overlay())
        fireAndForget(notifier->closeModalOverlay(), u"关闭弹窗失败："_s);
}

void ViewPlayContext::closeOverlayWithInfoToast(const QString &text)
{
    if (ModalOverlayNotifier *notifier = overlay())
        notifier->closeOverlayWithInfoToast(text);
}

void ViewPlayContext::setNowPlayingOpen(bool open)
{
    GlobalFlags::instance().setNowPlayingOpen(open);
}

std::shared_ptr<PlayListContext> viewPlayContext(QObject *view)
{
    // qmlEngine() needs an object, hence the check; a null engine is accepted and makes overlay()
    // return null.
    return std::make_shared<ViewPlayContext>(view ? qmlEngine(view) : nullptr);
}
