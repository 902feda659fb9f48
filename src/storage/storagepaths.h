#pragma once

#include <QCoroTask>
#include <QString>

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
// cache root user-only and clears library references to downloads that no
// longer exist. Fails with StorageError or the database's errors.
QCoro::Task<> initStoragePaths();

// Clears the stored path of every downloaded song whose file is gone.
QCoro::Task<> repairCachedFilePaths();
