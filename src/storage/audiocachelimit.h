#pragma once

#include <QCoroTask>

// The bounds of the audio cache. Walks and deletions run on a worker thread;
// a file that cannot be deleted does not stop the others, and the first such
// failure is raised as StorageError once the walk is done.

// The limit ("downloadLimit" whole gigabytes) in bytes.
qint64 audioCacheLimitBytes();

// Measures the storage; when the audio cache holds the limit ("downloadLimit"
// whole gigabytes) or more, deletes its oldest files (by modification time)
// until max(limit / 3, usage - limit) bytes are freed, so the cache always ends
// at or below the limit. A limit of 0 empties it.
QCoro::Task<> enforceAudioCacheLimit();

// The limit for callers that must not wait for a walk (a list about to play):
// starts enforceAudioCacheLimit in the background and returns at once. Calls
// while one runs make it run once more afterwards. A failure is logged.
void requestAudioCacheLimit();

// Keeps the files of the five songs whose newest file is newest (companions
// included) and deletes every other file of the audio cache.
QCoro::Task<> trimStreamingCache();

// How many songs trimStreamingCache keeps.
inline constexpr int kStreamingCacheSongs = 5;
