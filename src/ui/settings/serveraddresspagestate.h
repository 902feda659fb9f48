#pragma once

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QString>
#include <QStringList>

#include <variant>

class ModalOverlayNotifier;

// What saving the two connection lines comes to: the new lines, or the
// toast that refuses them.
struct HostLinesRefusal {
    QString message;
    bool error = true; // an error toast; else an info toast
};
std::variant<QStringList, HostLinesRefusal>
hostLinesToSave(const QString &mainText, const QString &backupText, bool hasServer, bool chinese);

// The connection-line page: the main and the backup line of the current
// server, stored only on Save.
class ServerAddressPageState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString mainLine READ mainLine NOTIFY linesChanged)
    Q_PROPERTY(QString backupLine READ backupLine NOTIFY linesChanged)
    Q_PROPERTY(ModalOverlayNotifier *overlay READ overlay WRITE setOverlay NOTIFY overlayChanged)
public:
    explicit ServerAddressPageState(QObject *parent = nullptr);

    QString mainLine() const { return m_main; }
    QString backupLine() const { return m_backup; }
    ModalOverlayNotifier *overlay() const { return m_overlay; }
    void setOverlay(ModalOverlayNotifier *overlay);

    // Stores the typed lines as the current server's whole list; the fields
    // then show them as stored. A refused text changes nothing.
    Q_INVOKABLE bool save(const QString &mainText, const QString &backupText);

Q_SIGNALS:
    void linesChanged();
    void overlayChanged();

private:
    QString m_main;
    QString m_backup;
    QPointer<ModalOverlayNotifier> m_overlay;
};
