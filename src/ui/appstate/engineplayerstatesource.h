#pragma once

#include "playerstatesource.h"

#include <QColor>
#include <QVariantMap>

class PlayerManager;

// A queue item as the views read it: its fields by their names, texts for
// the optional ones ("" for none), and "hasCover" for a cover file.
QVariantMap queueItemToVariant(const QueueItem &item);

// The shell's view of the playback engine: the app-wide player streams of
// the manager and its current output.
class EnginePlayerStateSource : public PlayerStateSource {
    Q_OBJECT
public:
    explicit EnginePlayerStateSource(PlayerManager &manager, QObject *parent = nullptr);
    OutputSnapshot currentOutput() const override;

private:
    PlayerManager &m_manager;
};
