#pragma once

#include "playback/playcommands.h"

#include <QPointer>
#include <QQmlEngine>

#include <memory>

class ModalOverlayNotifier;

// The play commands' view side in the window: the window's modal overlay
// (its questions, the loading box) and the now-playing flag. Made for the
// QML engine of the view that starts a play; without an engine (a view not
// shown) every question is answered no and nothing is shown.
class ViewPlayContext : public PlayListContext {
public:
    explicit ViewPlayContext(QQmlEngine *engine);

    QCoro::Task<MobileNetworkAnswer> confirmMobileNetworkPlayback() override;
    QCoro::Task<bool> confirmDialog(QString message, QString confirmText,
                                    QString cancelText) override;
    void showCancellableLoading(const QString &text, std::function<void()> cancel) override;
    void showLoadingOverlay() override;
    void showLoadingProgress(double progress, const QString &text) override;
    void closeModalOverlay() override;
    void closeOverlayWithInfoToast(const QString &text) override;
    void setNowPlayingOpen(bool open) override;

private:
    ModalOverlayNotifier *overlay() const;

    QPointer<QQmlEngine> m_engine;
};

// The context for a view item (its engine is the one it was made by).
std::shared_ptr<PlayListContext> viewPlayContext(QObject *view);

// The mobile-network prompt's overlay result ("lift", "liftThisTime",
// "cancel", or none from the barrier) as an answer.
MobileNetworkAnswer mobileNetworkAnswerOf(const QVariant &result);
