#pragma once

#include "core/enums.h"
#include "data/entities.h"

#include <QList>
#include <QString>

#include <optional>

// The tiles of the song action menu. The key is what the view sends back
// when a tile is tapped.
enum class SongAction {
    playNext,
    add,
    remove,
    download,
    deleteFiles,
    timer,
    speed,
    artist,
    album,
    info
};

struct SongActionTile {
    SongAction action;
    QString key; // "playNext", "add", ...
    QString label;
    QString icon; // the glyph name of the tile
    bool enabled = true;
};

// What the action grid depends on.
struct SongActionGridInput {
    std::optional<MusicServerType> server; // none: no server configured
    bool downloaded = false;               // a LocalSong with a downloaded file
    bool current = false;                  // the song is the queue's current song
    bool showRemove = false;               // the opening list can remove the song
    std::optional<QString> sleepClock;     // the running sleep timer's "hh:mm"
    bool chinese = false;
};

// The current server configured, or none.
std::optional<MusicServerType> configuredServerType();

// 10 on Jellyfin, Emby and Plex (half stars), 5 on the others; none without a server.
std::optional<int> songRatingScale(std::optional<MusicServerType> server);
// The rating bar shows in place of the artist line: a scale, and not Jellyfin or Emby
// (their ten-point rating is not the user's own star rating).
bool songMenuShowsRatingBar(std::optional<MusicServerType> server);
// The stars the bar shows for a stored rating, and the rating a chosen number of stars
// sends (cut to a whole number).
double shownRatingStars(int rating, std::optional<int> scale);
int ratingForStars(double stars, std::optional<int> scale);

// The song has a downloaded file (not only a local state).
bool isSongDownloaded(const LibrarySong &song);

QList<SongActionTile> songActionGrid(const SongActionGridInput &input);
QList<SongActionTile> songNavigationGrid(bool chinese);
QString songActionKey(SongAction action);
std::optional<SongAction> songActionFromKey(const QString &key);
