/*
 * Shows the play commands' loading boxes, toasts and questions through the modal overlay notifier
 * of one QML engine. The notifications start the overlay's work and return at once, while the two
 * questions suspend until the overlay is closed with an answer. Engine and notifier are held by
 * QPointer, so once either is gone the notices do nothing and the questions answer with a refusal.
 */
#include "listplaycontext.h"

#include "core/logging.h"
#include "core/tasks.h"
#include "appnotifiers.h"
#include "globalflags.h"
#include "modaloverlaynotifier.h"

using namespace Qt::StringLiterals;

std::shared_ptr<PlayListContext> ListPlayContext::forView(const QObject *view)
{
    QQmlEngine *engine = view ? qmlEngine(view) : nullptr;
    if (!engine)
        return nullptr;
    // The constructor is private, so std::make_shared could not reach it.
    return std::shared_ptr<PlayListContext>(new ListPlayContext(engine));
}

ListPlayContext::ListPlayContext(QQmlEngine *engine)
    : m_engine(engine), m_overlay(appNotifier<ModalOverlayNotifier>(engine))
{
}

QQmlComponent *ListPlayContext::component(std::unique_ptr<QQmlComponent> &slot,
                                          const QByteArray &qml)
{
    // Each slot is filled on first use and kept, so a question asked again reuses its component.
    // Without an engine an empty slot stays null, which the callers test for.
    if (!slot && m_engine) {
        slot = std::make_unique<QQmlComponent>(m_engine.data());
        slot->setData(qml, QUrl(u"qrc:/Velloria/ui/library/ListPlayContext.qml"_s));
        if (slot->isError())
            logError(u"播放提示无法创建："_s + slot->errorString());
    }
    return slot.get();
}

void ListPlayContext::showLoadingOverlay()
{
    // The lambda takes the pointer as a parameter, not a capture: parameters are copied into the
    // coroutine's frame, while captures would die with the temporary lambda at the end of this
    // statement.
    if (m_overlay)
        fireAndForget(
            [](QPointer<ModalOverlayNotifier> overlay) -> QCoro::Task<> {
                co_await overlay->showLoadingOverlay();
            }(m_overlay),
            u"加载框显示失败："_s);
}

void ListPlayContext::showLoadingProgress(double progress, const QString &text)
{
    if (m_overlay)
        fireAndForget(
            [](QPointer<ModalOverlayNotifier> overlay, double p, QString t) -> QCoro::Task<> {
                co_await overlay->showLoadingOverlay(p, t);
            }(m_overlay, progress, text),
            u"加载框显示失败："_s);
}

void ListPlayContext::closeModalOverlay()
{
    if (m_overlay)
        fireAndForget(m_overlay->closeModalOverlay(), u"关闭弹层失败："_s);
}

void ListPlayContext::closeOverlayWithInfoToast(const QString &text)
{
    if (m_overlay)
        m_overlay->closeOverlayWithInfoToast(text);
}

void ListPlayContext::setNowPlayingOpen(bool open)
{
    GlobalFlags::instance().setNowPlayingOpen(open);
}

QCoro::Task<MobileNetworkAnswer> ListPlayContext::confirmMobileNetworkPlayback()
{
    static const QByteArray qml = QByteArrayLiteral("import Velloria\nMobileNetworkPrompt {}\n");
    QQmlComponent *prompt = component(m_prompt, qml);
    if (!m_overlay || !prompt)
        co_return MobileNetworkAnswer::cancel;
    const QVariant answer = co_await m_overlay->showModalOverlay(prompt);
    // Any answer but the two known words, an empty one included, counts as cancel.
    if (answer.toString() == u"lift")
        co_return MobileNetworkAnswer::lift;
    if (answer.toString() == u"liftThisTime")
        co_return MobileNetworkAnswer::liftThisTime;
    co_return MobileNetworkAnswer::cancel;
}

QCoro::Task<bool> ListPlayContext::confirmDialog(QString message, QString confirmText,
                                                 QString cancelText)
{
    // The two buttons close the overlay with true or false, and that value is what the wait below
    // returns.
    static const QByteArray qml =
        QByteArrayLiteral("import Velloria\nConfirmDialog {\n    showCancel: true\n"
                          "    onConfirm: ModalOverlayNotifier.close(true)\n"
                          "    onCancel: ModalOverlayNotifier.close(false)\n}\n");
    QQmlComponent *dialog = component(m_confirm, qml);
    if (!m_overlay || !dialog)
        co_return false;
    QVariantMap properties;
    properties.insert(u"message"_s, message);
    properties.insert(u"confirmText"_s, confirmText);
    properties.insert(u"cancelText"_s, cancelText);
    const QVariant answer = co_await m_overlay->showModalOverlay(dialog, properties);
    // An overlay closed without a value gives an invalid variant, which reads as false.
    co_return answer.toBool();
}

void ListPlayContext::showCancellableLoading(const QString &text, std::function<void()> cancel)
{
    // The loading box takes no taps; the wait ends by its own bound.
    Q_UNUSED(cancel);
    showLoadingProgress(0.0, text);
}
