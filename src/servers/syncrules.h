#pragma once

#include "core/enums.h"

#include <QList>
#include <QString>

#include <optional>

struct Song;

namespace SyncRules {

// A server page holds this many entries; a batch is this many pages in flight.
inline constexpr int pageSize = 500;
inline constexpr int batchSize = 2500;
// Playlists whose entries are asked for at once: as many as the HTTP client
// opens connections to one server, so none waits for a connection.
inline constexpr int playlistsInFlight = 6;

// One folder on the way from the root to a song's own folder.
struct FolderStep {
    QString path;
    QString name;
    std::optional<QString> parentPath;
    bool operator==(const FolderStep &) const = default;
};

// The folders a server path lies in, outermost first; the last one is the song's
// own folder. Backslashes count as separators; a leading "/" is a root folder of
// its own; a bare file name lies in ".". An empty path lies in no folder.
QList<FolderStep> folderChainOfPath(const QString &songPath);

// Where an unforced run resumes: the last full page of the local songs.
int incrementalSongStart(int localCount);

// Start indexes of the pages that cover [start, end).
QList<int> pageStarts(int start, int end);

enum class SyncDecision { upToDate, run, incrementalOff };

// Whether a full run fetches anything. A server that reports no songs while the
// local library is empty as well still runs: its count may simply be unknown.
SyncDecision decideSync(bool force, bool incrementalSync, int serverCount, int localCount);

// What the server needs to remove the playlist entry at `index`. Subsonic-style
// servers remove by position; the others by the entry id their connector gave,
// which must be there. Throws std::runtime_error when it is missing.
QString playlistEntryRemoveId(MusicServerType type, int index, const Song &song);

} // namespace SyncRules
