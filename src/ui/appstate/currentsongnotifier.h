#pragma once

#include <QObject>
#include <QQmlEngine>
#include <QString>
#include <QVariant>

class PlayerStateSource;

// The current queue item, from every audioInfo event (even one for the same
// item). It does not look the item up when made: none until the next event.
class CurrentSongNotifier : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QVariant current READ current NOTIFY changed)
    Q_PROPERTY(bool hasCurrent READ hasCurrent NOTIFY changed)
    Q_PROPERTY(QString currentSongId READ currentSongId NOTIFY currentSongIdChanged)
public:
    explicit CurrentSongNotifier(PlayerStateSource *source, QObject *parent = nullptr);
    static CurrentSongNotifier *create(QQmlEngine *, QJSEngine *);

    // The queue item, or a null variant.
    QVariant current() const { return m_current; }
    bool hasCurrent() const { return !m_current.isNull(); }
    // The current item's id; empty for none.
    QString currentSongId() const { return m_currentSongId; }

Q_SIGNALS:
    void changed();
    // With every audioInfo event, after changed, even when the id stays the
    // same: the song lists compare their key with the installed queue's id
    // at each one, and a new queue may start at the song that plays.
    void currentSongIdChanged();

private:
    QVariant m_current;
    QString m_currentSongId;
};
