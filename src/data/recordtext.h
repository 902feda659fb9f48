#pragma once

#include "entities.h"

#include <QString>

// The text forms of the records, as log lines show them:
// "Song{id: 1, title: ..., discNumber: null, ...}".
QString recordText(const Song &song); // LibrarySong prints the same
QString recordText(const Album &album);
QString recordText(const LibraryAlbum &album);
QString recordText(const Artist &artist);     // LibraryArtist prints the same
QString recordText(const Playlist &playlist); // SongList prints the same

// The decade value of a list filter: 1990 to 1999.
struct YearRange {
    int from = 0;
    int to = 0;

    QString text() const;
    bool operator==(const YearRange &) const = default;
};
