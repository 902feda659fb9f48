#pragma once

#include "overlaywindowhost.h"

#include <QObject>
#include <QPointer>
#include <QProcess>
#include <QStringList>

// The overlay as a child process: this same program started with the overlay
// argument, fed one message a line on its standard input. Only the parent
// holds the other end of that pipe, so nothing else can talk to the overlay.
// Closing the input ends the child.
class OverlayProcessHost : public QObject, public OverlayWindowHost {
    Q_OBJECT
public:
    // `arguments` start the overlay; the window title is added after them.
    OverlayProcessHost(QString program, QStringList arguments, QObject *parent = nullptr);
    ~OverlayProcessHost() override;

    QCoro::Task<bool> checkPermission() override;
    QCoro::Task<bool> showOverlay(QString title) override;
    QCoro::Task<> closeOverlay() override;
    void shareData(const QByteArray &json) override;

    bool running() const;
    qint64 processId() const;

private:
    QString m_program;
    QStringList m_arguments;
    QPointer<QProcess> m_process;
};
