#pragma once

#include "data/entities.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

#include <optional>
#include <stdexcept>

// Playlist files (m3u and m3u8): UTF-8 text, one "#EXTINF" line per song
// followed by the song's path. Nothing else in the app reads or writes them.

struct M3uEntry {
    QString title;
    // None when the line names no artist; "" when it names an empty one.
    std::optional<QString> artist;
    // The last path line after the entry's "#EXTINF" line.
    std::optional<QString> path;
    bool operator==(const M3uEntry &) const = default;
};

struct M3uPlaylist {
    // From the last "#PLAYLIST:" line; none without one.
    std::optional<QString> name;
    QList<M3uEntry> entries;
};

// A file that cannot be read at all (missing, unreadable, too large).
class M3uReadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Larger files are refused unread: no playlist a person keeps comes near it.
inline constexpr qint64 maxM3uFileBytes = 16 * 1024 * 1024;

// Reads the text of a playlist file. Bytes that are not UTF-8 read as U+FFFD;
// an "#EXTINF" line without a display text and a path before any entry are
// skipped, so the rest of the file still reads.
M3uPlaylist parseM3uText(QByteArrayView bytes);
// Reads the file; throws M3uReadError when it cannot.
M3uPlaylist parseM3uFile(const QString &filePath);

// The file's bytes for the songs, in their order: no byte-order mark and no
// line break after the last line. Line breaks inside a field become blanks,
// so a title cannot forge lines of its own.
QByteArray m3uPlaylistText(const QString &name, const QList<LibrarySong> &songs);
// Writes the file whole or not at all: a failed write keeps what was there.
bool exportM3uPlaylist(const QString &name, const QString &filePath,
                       const QList<LibrarySong> &songs);
