#pragma once

#include <QObject>
#include <QQmlEngine>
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
public:
    explicit CurrentSongNotifier(PlayerStateSource *source, QObject *parent = nullptr);
    static CurrentSongNotifier *create(QQmlEngine *, QJSEngine *);

    // The queue item, or a null variant.
    QVariant current() const { return m_current; }
    bool hasCurrent() const { return !m_current.isNull(); }

Q_SIGNALS:
    void changed();

private:
    QVariant m_current;
};
