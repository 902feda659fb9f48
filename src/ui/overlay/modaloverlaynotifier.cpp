/*
 * Shows one panel at a time over the window and gives each caller a task that ends with the
 * panel's result. A show goes through enqueue(), which parks the panel in m_pending, and
 * present(), which puts it on screen, at once or after the old panel's exit animation. Closing
 * completes the result first and clears the content when the animation time is over. Tokens let a
 * late timer see that its panel has been replaced. Completing a result runs the caller's code on
 * the spot, so state is settled before it.
 */
#include "modaloverlaynotifier.h"

#include "core/localization.h"
#include "core/tasks.h"
#include "shelltimers.h"
#include "toastlist.h"

#include <QClipboard>
#include <QCoroQml>
#include <QGuiApplication>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// Adapts the valued wait to a plain task; the completer is passed on by value and so stays alive
// until it ends.
QCoro::Task<> waitDone(std::shared_ptr<Completer<WaitEnded>> done)
{
    co_await Completer<WaitEnded>::wait(std::move(done));
}

void registerQmlTasks()
{
    static const bool registered = [] {
        QCoro::Qml::registerTypes();
        return true;
    }();
    Q_UNUSED(registered);
}

} // namespace

ModalOverlayOptions ModalOverlayOptions::fromMap(const QVariantMap &map)
{
    ModalOverlayOptions options;
    const auto read = [&map](const char *key, bool &field) {
        const auto it = map.constFind(QLatin1StringView(key));
        // A key that is absent, undefined or null leaves the option's default in place.
        if (it != map.constEnd() && it->isValid() && !it->isNull())
            field = it->toBool();
    };
    read("centeredInLandscape", options.centeredInLandscape);
    read("centeredInPortrait", options.centeredInPortrait);
    read("transparentBarrier", options.transparentBarrier);
    read("animated", options.animated);
    read("barrierDismissible", options.barrierDismissible);
    return options;
}

bool isOverlayLandscape(QSizeF window)
{
    // Equal sides count as landscape, so an 800 x 800 window does too.
    return !(window.width() < window.height());
}

OverlayLayout overlayLayoutFor(QSizeF window, bool centeredInLandscape, bool centeredInPortrait)
{
    const bool landscape = isOverlayLandscape(window);
    // Only the flag of the current orientation counts. With just centeredInPortrait set, 800 x
    // 1200 gives centered and 1200 x 800 gives sideSheet.
    if (landscape ? centeredInLandscape : centeredInPortrait)
        return OverlayLayout::centered;
    return landscape ? OverlayLayout::sideSheet : OverlayLayout::bottomSheet;
}

ModalOverlayNotifier::ModalOverlayNotifier(QObject *parent) : QObject(parent)
{
    registerQmlTasks();
}

ModalOverlayNotifier::~ModalOverlayNotifier()
{
    // Whoever still waits gets none: a panel that never closes must not
    // leave its caller hanging. The callers go on from the loop, once this
    // object is gone and their QPointers say so.
    auto results = std::move(m_openResults);
    auto closes = std::move(m_openCloses);
    if (results.empty() && closes.empty())
        return;
    // Runs on the application object, as a queued call bound to this one would be dropped with it.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [results = std::move(results), closes = std::move(closes)] {
            for (const auto &completer : results)
                completer->complete({});
            for (const auto &completer : closes)
                completer->complete({});
        },
        Qt::QueuedConnection);
}

ModalOverlayNotifier *ModalOverlayNotifier::create(QQmlEngine *, QJSEngine *)
{
    return new ModalOverlayNotifier();
}

QCoro::Task<QVariant> ModalOverlayNotifier::showModalOverlay(QQmlComponent *content,
                                                             QVariantMap properties,
                                                             ModalOverlayOptions options)
{
    Panel panel;
    panel.content = content;
    panel.properties = std::move(properties);
    panel.options = options;
    return enqueue(std::move(panel));
}

QCoro::Task<QVariant> ModalOverlayNotifier::showLoadingOverlay(std::optional<double> progress,
                                                               std::optional<QString> text)
{
    Panel panel;
    panel.loading = true;
    // NaN and infinity count as no progress given; a finite value is clamped, so 1.4 becomes 1.0.
    if (progress && std::isfinite(*progress))
        panel.progress = std::clamp(*progress, 0.0, 1.0);
    panel.text = std::move(text);
    panel.options.centeredInLandscape = true;
    panel.options.centeredInPortrait = true;
    panel.options.transparentBarrier = true;
    panel.options.animated = false;
    panel.options.barrierDismissible = false;
    return enqueue(std::move(panel));
}

namespace {
QCoro::Task<> discardResult(QCoro::Task<QVariant> shown)
{
    co_await std::move(shown);
}
} // namespace

void ModalOverlayNotifier::openLoadingOverlay(std::optional<double> progress,
                                              std::optional<QString> text)
{
    // The task ends only when the box closes, so it is detached and its result dropped.
    fireAndForget(discardResult(showLoadingOverlay(progress, std::move(text))),
                  u"显示加载框失败："_s);
}

bool ModalOverlayNotifier::updateLoadingOverlay(std::optional<double> progress,
                                                std::optional<QString> text)
{
    // Refuses when the box is already leaving or another panel waits for its turn, so a late
    // progress report cannot alter what comes next.
    if (!m_loading || !m_showing || m_pending)
        return false;
    // Cleared first, so an update without a usable progress removes the old value instead of
    // keeping it.
    m_loadingProgress.reset();
    if (progress && std::isfinite(*progress))
        m_loadingProgress = std::clamp(*progress, 0.0, 1.0);
    m_loadingText = std::move(text);
    // The same box: its token stays, so the layer keeps it.
    Q_EMIT contentChanged();
    return true;
}

// Registers the panel's completer for the destructor, parks the panel and ends the one on screen.
// The newest show wins: if panel 5 arrives while 4 is waiting, 4 ends without a value, its timer
// finds token 5 and does nothing, and the timer of 5 presents it.
QCoro::Task<QVariant> ModalOverlayNotifier::enqueue(Panel panel)
{
    forgetCompleted();
    panel.token = ++m_lastToken;
    panel.completer = std::make_shared<ResultCompleter>();
    m_openResults.push_back(panel.completer);
    const quint64 token = panel.token;
    auto result = ResultCompleter::wait(panel.completer);

    // A show still waiting for its turn is replaced before it ever appeared.
    std::optional<Panel> superseded = std::exchange(m_pending, std::move(panel));
    const bool panelOnScreen = hasContent();
    if (panelOnScreen) {
        // The old caller resumes in here and may itself show a panel; that one then replaces this
        // one in m_pending, and present() below ignores the older token.
        completeModalOverlay();
        shellTimers().runAfter(animationTime, this, [this, token] { present(token); });
    } else {
        present(token);
    }
    if (superseded)
        superseded->completer->complete({});
    return result;
}

void ModalOverlayNotifier::present(quint64 token)
{
    // The panel was closed or replaced while this timer ran.
    if (!m_pending || m_pending->token != token)
        return;
    Panel panel = std::move(*m_pending);
    m_pending.reset();
    if (!panel.loading && !panel.content) {
        // Its page went away while it waited for its turn: the panel it
        // replaced leaves all the same.
        clearContent();
        panel.completer->complete({});
        return;
    }
    // Otherwise the old component's destruction later on would close the new panel.
    if (m_content)
        disconnect(m_content, &QObject::destroyed, this, nullptr);
    m_options = panel.options;
    m_content = panel.content;
    m_contentProperties = std::move(panel.properties);
    m_loading = panel.loading;
    m_loadingProgress = panel.progress;
    m_loadingText = std::move(panel.text);
    m_completer = std::move(panel.completer);
    // This token names the show, so that a close can tell whose panel it ends. The content token
    // below changes with every swap or clearing of the content, which is how the layer knows to
    // rebuild its view.
    m_shownToken = token;
    ++m_contentToken;
    if (m_content)
        connect(m_content, &QObject::destroyed, this, &ModalOverlayNotifier::onComponentDestroyed);
    m_dragging = false;
    // Voids the offset reset still scheduled by a drag of the previous panel.
    ++m_dragGeneration;
    setDragOffsets(0, 0);
    m_showing = true;
    m_visible = true;
    Q_EMIT contentChanged();
    Q_EMIT layoutChanged();
    Q_EMIT changed();
}

// Starts the exit: the content stays while m_showing is false, so it can animate out. A second
// call is harmless to the caller, since the completer keeps its first value.
void ModalOverlayNotifier::completeModalOverlay(QVariant result)
{
    m_showing = false;
    Q_EMIT changed();
    // Last: the caller's task goes on from here and may show the next panel.
    if (m_completer)
        m_completer->complete(std::move(result));
}

QCoro::Task<> ModalOverlayNotifier::closeModalOverlay(QVariant result)
{
    forgetCompleted();
    const quint64 token = m_shownToken;
    auto done = std::make_shared<Completer<WaitEnded>>();
    m_openCloses.push_back(done);
    auto ended = waitDone(done);
    // Scheduled before the result is completed, with the token taken now, because the resumed
    // caller may show another panel. The returned task ends after the animation time even if
    // finishClose() leaves a newer panel alone.
    shellTimers().runAfter(animationTime, this, [this, token, done] {
        finishClose(token);
        done->complete({});
    });
    if (m_pending) {
        // The newest panel had not appeared yet (it waits for the one before
        // to leave): it is the one closed, and never appears.
        Panel unseen = std::move(*m_pending);
        // Emptied before any result is completed, so resumed code finds no pending panel and the
        // scheduled present() has nothing to show.
        m_pending.reset();
        completeModalOverlay();
        // The result belongs to the panel being closed, the unseen one; the panel on screen ends
        // without a value.
        unseen.completer->complete(std::move(result));
    } else {
        completeModalOverlay(std::move(result));
    }
    return ended;
}

void ModalOverlayNotifier::finishClose(quint64 token)
{
    // A panel shown since this close began is not this close's to remove.
    if (token != m_shownToken || m_showing)
        return;
    clearContent();
}

void ModalOverlayNotifier::clearContent()
{
    if (m_content)
        disconnect(m_content, &QObject::destroyed, this, nullptr);
    // Clearing an already empty overlay must not count as a content change.
    const bool hadContent = hasContent();
    m_content = nullptr;
    m_contentProperties.clear();
    m_loading = false;
    m_loadingProgress.reset();
    m_loadingText.reset();
    m_visible = false;
    if (hadContent) {
        ++m_contentToken;
        Q_EMIT contentChanged();
    }
    Q_EMIT changed();
}

void ModalOverlayNotifier::onComponentDestroyed(QObject *component)
{
    // The page that made the panel is gone: its view cannot live on.
    if (component != m_content.data() && m_content)
        return;
    fireAndForget(closeModalOverlay(), u"关闭弹窗失败："_s);
}

void ModalOverlayNotifier::closeWithToast(int kind, const QString &text)
{
    // The toast goes to the shared list and not into the panel, so it stays when the panel leaves.
    ToastList::instance().show(ToastKind(kind), text);
    fireAndForget(closeModalOverlay(), u"关闭弹窗失败："_s);
}

void ModalOverlayNotifier::closeOverlayWithInfoToast(const QString &text)
{
    closeWithToast(int(ToastKind::info), text);
}

void ModalOverlayNotifier::closeOverlayWithSuccessToast(const QString &text)
{
    closeWithToast(int(ToastKind::success), text);
}

void ModalOverlayNotifier::closeOverlayWithErrorToast(const QString &text)
{
    closeWithToast(int(ToastKind::error), text);
}

void ModalOverlayNotifier::copyTextWithToast(const QString &text)
{
    if (QClipboard *clipboard = QGuiApplication::clipboard())
        clipboard->setText(text);
    closeOverlayWithSuccessToast(isChineseForBackground() ? u"复制成功"_s : u"Copy Success"_s);
}

QCoro::QmlTask ModalOverlayNotifier::show(QQmlComponent *content, const QVariantMap &properties,
                                          const QVariantMap &options)
{
    return showModalOverlay(content, properties, ModalOverlayOptions::fromMap(options));
}

QCoro::QmlTask ModalOverlayNotifier::close(const QVariant &result)
{
    return closeModalOverlay(result);
}

QCoro::QmlTask ModalOverlayNotifier::showLoading(const QVariant &progress, const QVariant &text)
{
    std::optional<double> value;
    // Undefined or null from QML means not given; converting it would show a progress of 0.
    if (progress.isValid() && !progress.isNull())
        value = progress.toDouble();
    std::optional<QString> label;
    if (text.isValid() && !text.isNull())
        label = text.toString();
    return showLoadingOverlay(value, std::move(label));
}

void ModalOverlayNotifier::barrierTapped()
{
    // Taps during the exit animation are ignored, as the close is already under way.
    if (m_showing && m_options.barrierDismissible)
        fireAndForget(closeModalOverlay(), u"关闭弹窗失败："_s);
}

void ModalOverlayNotifier::dragUpdate(qreal dx, qreal dy)
{
    if (!m_showing)
        return;
    const OverlayLayout current = layout();
    if (current == OverlayLayout::centered)
        return;
    // The first move of a drag outdates the reset scheduled by the last release, which would
    // otherwise snap the sheet back under the finger.
    if (!m_dragging) {
        m_dragging = true;
        ++m_dragGeneration;
    }
    // The sheet follows toward its edge only; a move past its place is dropped.
    if (current == OverlayLayout::sideSheet && m_dragOffsetX + dx >= 0)
        setDragOffsets(m_dragOffsetX + dx, m_dragOffsetY);
    else if (current == OverlayLayout::bottomSheet && m_dragOffsetY + dy >= 0)
        setDragOffsets(m_dragOffsetX, m_dragOffsetY + dy);
}

void ModalOverlayNotifier::dragEnd(qreal velocityX, qreal velocityY)
{
    if (!m_dragging)
        return;
    m_dragging = false;
    const quint64 generation = ++m_dragGeneration;
    const bool side = layout() == OverlayLayout::sideSheet;
    const qreal velocity = side ? velocityX : velocityY;
    const qreal offset = side ? m_dragOffsetX : m_dragOffsetY;
    // Either a fast flick or a long pull is enough, measured along the sheet's own axis, but a
    // panel that its barrier cannot dismiss stays open.
    if ((velocity > dismissVelocity || offset > dismissDistance) && m_showing &&
        m_options.barrierDismissible)
        fireAndForget(closeModalOverlay(), u"关闭弹窗失败："_s);
    // The offset is kept for the animation time whether or not the sheet closes, then returns to
    // 0.
    shellTimers().runAfter(animationTime, this, [this, generation] {
        // A new drag since this release keeps its own offset.
        if (generation == m_dragGeneration)
            setDragOffsets(0, 0);
    });
}

void ModalOverlayNotifier::setDragOffsets(qreal x, qreal y)
{
    if (x == m_dragOffsetX && y == m_dragOffsetY)
        return;
    m_dragOffsetX = x;
    m_dragOffsetY = y;
    Q_EMIT dragChanged();
}

QVariant ModalOverlayNotifier::loadingProgress() const
{
    // An invalid variant reads as undefined in QML, which keeps "no progress" apart from a
    // progress of 0.
    return m_loadingProgress ? QVariant(*m_loadingProgress) : QVariant();
}

QVariant ModalOverlayNotifier::loadingText() const
{
    return m_loadingText ? QVariant(*m_loadingText) : QVariant();
}

void ModalOverlayNotifier::setWindowSize(QSizeF size)
{
    if (size == m_windowSize)
        return;
    m_windowSize = size;
    Q_EMIT layoutChanged();
}

OverlayLayout ModalOverlayNotifier::layout() const
{
    // Worked out on each read, so turning the window from 1200 x 800 to 800 x 1200 moves an open
    // side sheet to the bottom.
    return overlayLayoutFor(m_windowSize, m_options.centeredInLandscape,
                            m_options.centeredInPortrait);
}

void ModalOverlayNotifier::setBackdrop(QQuickItem *item)
{
    if (item == m_backdrop)
        return;
    m_backdrop = item;
    Q_EMIT backdropChanged();
}

void ModalOverlayNotifier::forgetCompleted()
{
    // Runs at each show and close, so the lists do not grow with finished entries.
    std::erase_if(m_openResults, [](const auto &c) { return c->isCompleted(); });
    std::erase_if(m_openCloses, [](const auto &c) { return c->isCompleted(); });
}
