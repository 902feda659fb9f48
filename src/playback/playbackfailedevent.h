#pragma once

#include "core/eventbus.h"

#include <QString>

// Posted on the app event bus when a playback failure has stopped playing,
// with the text to show the user (the reason included).
struct PlaybackFailedEvent : AppEvent {
    explicit PlaybackFailedEvent(QString shown) : text(std::move(shown)) {}
    QString text;
};
