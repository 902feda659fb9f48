#pragma once

#include <QString>

// The on-disk layout. Until start-up sets them, the folders follow the XDG
// locations: the cache root is the app's cache folder, the music folder "songs"
// under its data folder.
class StoragePaths {
public:
    static QString cacheRoot();
    static void setCacheRoot(const QString &path);
    // The default download folder.
    static QString musicDir();
    static void setMusicDir(const QString &path);

    // cacheRoot/"vo_caches"/"songs" and cacheRoot/"vo_caches"/"assets".
    static QString audioCacheDir();
    static QString imageCacheDir();
    // cacheRoot/"vo_caches"/name.
    static QString cacheFolder(const QString &name);
};
