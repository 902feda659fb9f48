#pragma once

#include "data/entities.h"
#include "filepicker.h"
#include "playlistediting.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

// Playlist files in and out of the app: the file dialogs, the reading and
// writing off the UI loop, and the toasts. Every ending closes the overlay
// with exactly one toast, except a cancelled export, which shows nothing.

// Reads a file the user picks and adds the songs it names to the playlist
// `playlistId`, or to a new one named after the file.
QCoro::Task<> importM3uPlaylist(EditView view, std::shared_ptr<FilePicker> picker,
                                std::optional<QString> playlistId = std::nullopt);
// Writes the songs, in their order, to a file the user picks; works offline.
QCoro::Task<> exportPlaylistWithDialog(EditView view, std::shared_ptr<FilePicker> picker,
                                       QString name, QList<LibrarySong> songs);
// The file name the save dialog offers: a "/" would name a folder.
QString suggestedPlaylistFileName(const QString &name);
