#pragma once

#include "playerstatesource.h"

#include <QObject>
#include <QQmlEngine>

// Whether the current output plays and at which stage it is: read from the
// output when made (so a player started earlier shows at once), then followed
// through the player streams; a value equal to the one held changes nothing.
class PlayerStateNotifier : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool playing READ playing NOTIFY changed)
    Q_PROPERTY(
        PlayerEnums::PlayerProcessingState processingState READ processingState NOTIFY changed)
public:
    explicit PlayerStateNotifier(PlayerStateSource *source, QObject *parent = nullptr);
    static PlayerStateNotifier *create(QQmlEngine *, QJSEngine *);

    bool playing() const { return m_playing; }
    PlayerProcessingState processingState() const { return m_processingState; }

Q_SIGNALS:
    void changed();

private:
    void readOutput(const OutputSnapshot &output);

    bool m_playing = false;
    PlayerProcessingState m_processingState = PlayerProcessingState::idle;
};
