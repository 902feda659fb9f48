#pragma once

#include "data/entities.h"
#include "core/enums.h"
#include "storage/storagepaths.h"

#include <QCoroTask>
#include <QList>

class QTimer;

// How long a storage measurement stays current before it is taken again.
inline constexpr int kStorageUsageRefreshMs = 300 * 1000;

// Measures what the app keeps on disk, on a worker thread: the audio cache, the
// image cache, and every other file of the cache root and of the app's data
// folder except the music folder (downloads count nowhere). Keeps the figures
// as StoragePaths::usage, logs them, and measures again kStorageUsageRefreshMs
// later; every call restarts that period. When measurements overlap, the one
// started last is the one kept.
QCoro::Task<StorageUsage> computeStorageUsage();

// The one-shot timer of the next measurement.
QTimer &storageUsageRefreshTimer();

// The songs that play without the server, with their bytes.
struct CachedSongList {
    qint64 totalBytes = 0;
    QList<LibrarySong> songs;
};

// Downloads whose file exists come first, each listed once; then the files of
// the audio cache (".part" and ".mime" companions and empty files left out)
// whose song the library has and that are not downloaded, found with one
// database lookup for all of them. Each song carries its size text; a cache
// song its file's path and suffix. Sorted by `sort` (texts by character code;
// the random and the star- and publish-time kinds sort newest first). Every
// file is looked at on a worker thread.
QCoro::Task<CachedSongList> collectCachedSongs(SortType sort);
