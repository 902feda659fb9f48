#pragma once

#include "completer.h"

#include <QCoroQmlTask>
#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QSizeF>
#include <QVariant>

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

// How a panel is laid out in the overlay, given with each show.
struct ModalOverlayOptions {
    bool centeredInLandscape = false; // a centred dialog in a landscape window, not a side sheet
    bool centeredInPortrait = false;  // a centred dialog in a portrait window, not a bottom sheet
    bool transparentBarrier = false;  // the window is not dimmed
    bool animated = true;             // a centred panel slides and fades in and out
    bool barrierDismissible = true;   // a barrier tap or a drag closes it

    // From a QML map with the same keys; missing keys keep their defaults.
    static ModalOverlayOptions fromMap(const QVariantMap &map);
};

// Where the overlay puts its content.
enum class OverlayLayout { centered, sideSheet, bottomSheet };

// The overlay's own reading of the window's shape: a square window counts as
// landscape here (the screen layout calls it portrait).
bool isOverlayLandscape(QSizeF window);
OverlayLayout overlayLayoutFor(QSizeF window, bool centeredInLandscape, bool centeredInPortrait);

// The main window's one modal overlay: the panel it shows, the state of its
// 200 ms animations, the barrier and the drag that dismisses a sheet. The
// overlay layer only draws this state.
//
// Hidden (not visible, no content) -> Shown (visible, showing, content) by a
// show; Shown -> Closing (visible, content, not showing) by a close or by a
// show that replaces the panel; Closing -> Hidden 200 ms after a close, or
// Shown with the new panel 200 ms after a replacing show. Every show has a
// token of its own: a close clears only the panel it closed, never one shown
// during its wait, and a show superseded before it appeared gives none, so no
// caller's task hangs.
class ModalOverlayNotifier : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool visible READ visible NOTIFY changed)
    Q_PROPERTY(bool showing READ showing NOTIFY changed)
    Q_PROPERTY(bool centeredInLandscape READ centeredInLandscape NOTIFY changed)
    Q_PROPERTY(bool centeredInPortrait READ centeredInPortrait NOTIFY changed)
    Q_PROPERTY(bool transparentBarrier READ transparentBarrier NOTIFY changed)
    Q_PROPERTY(bool animated READ animated NOTIFY changed)
    Q_PROPERTY(bool barrierDismissible READ barrierDismissible NOTIFY changed)
    // The panel's view and what it is made with; the layer makes the view
    // again whenever `contentToken` changes.
    Q_PROPERTY(QQmlComponent *content READ content NOTIFY contentChanged)
    Q_PROPERTY(QVariantMap contentProperties READ contentProperties NOTIFY contentChanged)
    Q_PROPERTY(int contentToken READ contentToken NOTIFY contentChanged)
    // The loading box in place of a panel: its progress (0..1, or undefined
    // for a spinner) and its text (or undefined).
    Q_PROPERTY(bool loading READ loading NOTIFY contentChanged)
    Q_PROPERTY(QVariant loadingProgress READ loadingProgress NOTIFY contentChanged)
    Q_PROPERTY(QVariant loadingText READ loadingText NOTIFY contentChanged)
    Q_PROPERTY(qreal dragOffsetX READ dragOffsetX NOTIFY dragChanged)
    Q_PROPERTY(qreal dragOffsetY READ dragOffsetY NOTIFY dragChanged)
    // The window the layer fills; the layout follows it.
    Q_PROPERTY(QSizeF windowSize READ windowSize WRITE setWindowSize NOTIFY layoutChanged)
    Q_PROPERTY(bool centeredLayout READ centeredLayout NOTIFY layoutChanged)
    Q_PROPERTY(bool sideSheet READ sideSheet NOTIFY layoutChanged)
    Q_PROPERTY(bool bottomSheet READ bottomSheet NOTIFY layoutChanged)
    // What frosted panels blur: the page frame below the overlay.
    Q_PROPERTY(QQuickItem *backdrop READ backdrop WRITE setBackdrop NOTIFY backdropChanged)
public:
    static constexpr std::chrono::milliseconds animationTime{200};
    // A release faster than this (logical pixels per second, toward the
    // closing edge), or a drag longer than the distance, dismisses a sheet.
    static constexpr qreal dismissVelocity = 500;
    static constexpr qreal dismissDistance = 100;

    explicit ModalOverlayNotifier(QObject *parent = nullptr);
    ~ModalOverlayNotifier() override;
    static ModalOverlayNotifier *create(QQmlEngine *, QJSEngine *);

    // Shows `content` made with `properties`. Gives the value passed to
    // closeModalOverlay, or an invalid QVariant (none) when the panel was
    // dismissed by the barrier or a drag, or replaced by another show.
    QCoro::Task<QVariant> showModalOverlay(QQmlComponent *content, QVariantMap properties = {},
                                           ModalOverlayOptions options = {});
    // Completes the shown panel's task with `result` and animates it out;
    // ends once it is gone (200 ms). A panel still waiting to replace the
    // shown one is the one closed: it gets the result and never appears.
    QCoro::Task<> closeModalOverlay(QVariant result = {});
    // The first step of closing and replacing: starts the animation out and
    // completes the result, leaving the content in place.
    void completeModalOverlay(QVariant result = {});
    // The loading box: a spinner, or a ring at `progress`, and the text below
    // it. Taps do nothing; the caller closes it with closeModalOverlay.
    QCoro::Task<QVariant> showLoadingOverlay(std::optional<double> progress = std::nullopt,
                                             std::optional<QString> text = std::nullopt);
    // The same without waiting for its close: for callers that close it
    // themselves later. A failure to show it is logged.
    void openLoadingOverlay(std::optional<double> progress = std::nullopt,
                            std::optional<QString> text = std::nullopt);
    // Moves the loading box on screen to a new progress and text, in place:
    // no fade out and in. False, changing nothing, when no loading box shows
    // (or another panel waits to replace it).
    bool updateLoadingOverlay(std::optional<double> progress, std::optional<QString> text);
    // A toast, then closeModalOverlay without waiting for it.
    void closeOverlayWithInfoToast(const QString &text);
    void closeOverlayWithSuccessToast(const QString &text);
    void closeOverlayWithErrorToast(const QString &text);
    // Copies to the clipboard, then closes with "复制成功" / "Copy Success".
    void copyTextWithToast(const QString &text);

    // The same for QML: `options` takes the keys of ModalOverlayOptions; the
    // task's `then` receives the result (null or undefined for none).
    Q_INVOKABLE QCoro::QmlTask show(QQmlComponent *content, const QVariantMap &properties = {},
                                    const QVariantMap &options = {});
    Q_INVOKABLE QCoro::QmlTask close(const QVariant &result = {});
    Q_INVOKABLE QCoro::QmlTask showLoading(const QVariant &progress = {},
                                           const QVariant &text = {});
    Q_INVOKABLE void closeWithInfoToast(const QString &text) { closeOverlayWithInfoToast(text); }
    Q_INVOKABLE void closeWithSuccessToast(const QString &text)
    {
        closeOverlayWithSuccessToast(text);
    }
    Q_INVOKABLE void closeWithErrorToast(const QString &text) { closeOverlayWithErrorToast(text); }
    Q_INVOKABLE void copyText(const QString &text) { copyTextWithToast(text); }

    // The layer's gestures: a tap on the barrier (or Escape), the moves of a
    // drag on a sheet and its release with the velocity in pixels per second.
    Q_INVOKABLE void barrierTapped();
    Q_INVOKABLE void dragUpdate(qreal dx, qreal dy);
    Q_INVOKABLE void dragEnd(qreal velocityX, qreal velocityY);

    bool visible() const { return m_visible; }
    bool showing() const { return m_showing; }
    bool centeredInLandscape() const { return m_options.centeredInLandscape; }
    bool centeredInPortrait() const { return m_options.centeredInPortrait; }
    bool transparentBarrier() const { return m_options.transparentBarrier; }
    bool animated() const { return m_options.animated; }
    bool barrierDismissible() const { return m_options.barrierDismissible; }
    QQmlComponent *content() const { return m_content; }
    QVariantMap contentProperties() const { return m_contentProperties; }
    int contentToken() const { return m_contentToken; }
    bool hasContent() const { return m_content || m_loading; }
    bool loading() const { return m_loading; }
    QVariant loadingProgress() const;
    QVariant loadingText() const;
    qreal dragOffsetX() const { return m_dragOffsetX; }
    qreal dragOffsetY() const { return m_dragOffsetY; }
    QSizeF windowSize() const { return m_windowSize; }
    void setWindowSize(QSizeF size);
    OverlayLayout layout() const;
    bool centeredLayout() const { return layout() == OverlayLayout::centered; }
    bool sideSheet() const { return layout() == OverlayLayout::sideSheet; }
    bool bottomSheet() const { return layout() == OverlayLayout::bottomSheet; }
    QQuickItem *backdrop() const { return m_backdrop; }
    void setBackdrop(QQuickItem *item);

Q_SIGNALS:
    void changed();
    void contentChanged();
    void dragChanged();
    void layoutChanged();
    void backdropChanged();

private:
    using ResultCompleter = Completer<QVariant>;
    struct Panel {
        quint64 token = 0;
        QPointer<QQmlComponent> content;
        QVariantMap properties;
        ModalOverlayOptions options;
        bool loading = false;
        std::optional<double> progress;
        std::optional<QString> text;
        std::shared_ptr<ResultCompleter> completer;
    };

    QCoro::Task<QVariant> enqueue(Panel panel);
    void present(quint64 token);
    void finishClose(quint64 token);
    void clearContent();
    void onComponentDestroyed(QObject *component);
    void setDragOffsets(qreal x, qreal y);
    void closeWithToast(int kind, const QString &text);
    void forgetCompleted();

    bool m_visible = false;
    bool m_showing = false;
    ModalOverlayOptions m_options;
    QPointer<QQmlComponent> m_content;
    QVariantMap m_contentProperties;
    bool m_loading = false;
    std::optional<double> m_loadingProgress;
    std::optional<QString> m_loadingText;
    int m_contentToken = 0;
    quint64 m_shownToken = 0; // the show whose panel is on screen (or closing)
    quint64 m_lastToken = 0;
    std::shared_ptr<ResultCompleter> m_completer;
    std::optional<Panel> m_pending; // a show waiting for the panel before it to leave

    qreal m_dragOffsetX = 0;
    qreal m_dragOffsetY = 0;
    quint64 m_dragGeneration = 0;
    bool m_dragging = false;
    QSizeF m_windowSize;
    QPointer<QQuickItem> m_backdrop;

    // Every completer a task still waits on: the notifier's end completes
    // them, so no task outlives it waiting.
    std::vector<std::shared_ptr<ResultCompleter>> m_openResults;
    std::vector<std::shared_ptr<Completer<WaitEnded>>> m_openCloses;
};
