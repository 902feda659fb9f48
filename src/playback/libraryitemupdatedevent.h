#pragma once

#include "core/eventbus.h"
#include "data/entities.h"

#include <QList>

#include <optional>
#include <variant>

// Posted on the app event bus with a record whose rating, star or biography
// changed, and optionally the songs that changed with it.
struct LibraryItemUpdatedEvent : AppEvent {
    using Record = std::variant<LibrarySong, LibraryAlbum, LibraryArtist>;
    explicit LibraryItemUpdatedEvent(Record changed,
                                     std::optional<QList<LibrarySong>> changedSongs = std::nullopt)
        : record(std::move(changed)), songs(std::move(changedSongs))
    {
    }
    Record record;
    std::optional<QList<LibrarySong>> songs;
};
