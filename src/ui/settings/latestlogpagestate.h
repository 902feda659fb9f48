#pragma once

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QString>

class ModalOverlayNotifier;

// The latest-log page: the end of the newest day's log, loaded once per
// opening and shown as it was then.
class LatestLogPageState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString text READ text NOTIFY textChanged)
    Q_PROPERTY(ModalOverlayNotifier *overlay MEMBER m_overlay)
public:
    explicit LatestLogPageState(QObject *parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString &text);
    // The folder read; the app's log folder unless set.
    QString logDir() const { return m_logDir; }
    void setLogDir(const QString &dir) { m_logDir = dir; }
    ModalOverlayNotifier *overlay() const { return m_overlay; }

    // Starts loadLatestLog.
    Q_INVOKABLE void load();

Q_SIGNALS:
    void textChanged();
    // The text is in place: the view scrolls to its end.
    void loaded();

private:
    QString m_text;
    QString m_logDir;
    QPointer<ModalOverlayNotifier> m_overlay;
};

// Reads the last 1000 lines of the newest log file off the loop into the
// page: "No log file" without one; a file that is not UTF-8 text leaves the
// page empty and is logged.
QCoro::Task<> loadLatestLog(QPointer<LatestLogPageState> page);
