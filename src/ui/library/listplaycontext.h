#pragma once

#include "playback/playcommands.h"

#include <QPointer>
#include <QQmlComponent>
#include <QQmlEngine>

#include <memory>

class ModalOverlayNotifier;

// The play commands' questions and overlays, shown in the modal overlay of
// the window that holds a list view.
class ListPlayContext : public PlayListContext {
public:
    // The context of the view's engine; none for an object outside QML.
    static std::shared_ptr<PlayListContext> forView(const QObject *view);

    void showLoadingOverlay() override;
    void showLoadingProgress(double progress, const QString &text) override;
    void closeModalOverlay() override;
    void closeOverlayWithInfoToast(const QString &text) override;
    void setNowPlayingOpen(bool open) override;
    QCoro::Task<MobileNetworkAnswer> confirmMobileNetworkPlayback() override;
    QCoro::Task<bool> confirmDialog(QString message, QString confirmText,
                                    QString cancelText) override;
    void showCancellableLoading(const QString &text, std::function<void()> cancel) override;

private:
    explicit ListPlayContext(QQmlEngine *engine);
    QQmlComponent *component(std::unique_ptr<QQmlComponent> &slot, const QByteArray &qml);

    QPointer<QQmlEngine> m_engine;
    QPointer<ModalOverlayNotifier> m_overlay;
    std::unique_ptr<QQmlComponent> m_prompt;
    std::unique_ptr<QQmlComponent> m_confirm;
};
