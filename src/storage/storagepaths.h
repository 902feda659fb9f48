#pragma once

#include <QCoroTask>
#include <QString>

#include <functional>

// Bytes the app keeps on disk, by kind: the audio cache, the image cache, and
// every other file of the cache root and the app's data folder (downloads
// excepted).
struct StorageUsage {
    qint64 songs = 0;
    qint64 metadata = 0;
    qint64 system = 0;
    bool operator==(const StorageUsage &) const = default;
};

// The on-disk layout. Until start-up sets them, the folders follow the XDG
// locations: the cache root is the app's cache folder, the music folder
// "songs" and the background folder "vo_caches/bg" under its data folder.
class StoragePaths {
public:
    static QString cacheRoot();
    static void setCacheRoot(const QString &path);
    // The default download folder.
    static QString musicDir();
    static void setMusicDir(const QString &path);
    // Background pictures the user imports.
    static QString backgroundDir();
    static void setBackgroundDir(const QString &path);

    // cacheRoot/"vo_caches"/"songs" and cacheRoot/"vo_caches"/"assets".
    static QString audioCacheDir();
    static QString imageCacheDir();
    // cacheRoot/"vo_caches"/name.
    static QString cacheFolder(const QString &name);

    // The figures of the last storage walk; all zero before the first.
    static StorageUsage usage();
    static void setUsage(const StorageUsage &usage);

    // The file a downloaded song's stored path names: musicDir joined with it
    // (a full path stays as it is).
    static QString downloadedFile(const QString &cachedFilePath);
};

// Creates `path` and its missing parents; each folder it makes is user-only
// (0700). Fails with StorageError.
void makeUserFolder(const QString &path);

// Creates base/"vo_caches" and base/"vo_caches"/"songs" where missing, user-only.
// Fails with StorageError.
void ensureAudioCacheDirs(const QString &base);

// Start-up: fixes the folders on the XDG locations, creates them, keeps the
// cache root user-only, runs `applyCacheLimit` (the audio-cache limit, which
// lives above the player) once the cache folders exist, and clears library
// references to downloads that no longer exist. Fails with StorageError, the
// database's errors or those of the limit.
QCoro::Task<> initStoragePaths(std::function<QCoro::Task<>()> applyCacheLimit = {});

// Clears the stored path of every downloaded song whose file is gone.
QCoro::Task<> repairCachedFilePaths();
