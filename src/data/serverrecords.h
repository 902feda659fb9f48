#pragma once

#include "core/enums.h"

#include <QDateTime>
#include <QHashFunctions>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

struct PlexServerInfo;

// The records every server connector returns, whatever the server's own format.
// Fields are in their canonical order (the text forms list them this way).

struct Song {
    QString id;
    QString title;
    QString album;
    QStringList artists;
    QStringList albumArtists;
    std::optional<int> discNumber;
    std::optional<QString> discSubtitle;
    std::optional<int> track;
    std::optional<int> year;
    std::optional<QString> coverArtId;
    qint64 size = 0;
    std::optional<QString> contentType;
    std::optional<QString> suffix;
    std::optional<QDateTime> starred;
    int duration = 0; // seconds
    int bitRate = 0;  // kbit/s
    std::optional<QString> path;
    int playCount = 0;
    std::optional<QDateTime> createTime;
    QString albumId;
    QStringList artistIds;
    QStringList albumArtistIds;
    QString type;
    std::optional<QDateTime> lastPlayTime;
    std::optional<QString> lyric;
    int rating = 0;
    QString titleAlpha;
    QString artistAlpha;
    QString albumAlpha;
    std::optional<QString> removeId;
    double albumPeak = 0.0;
    double trackPeak = 0.0;
    double albumGain = 0.0;
    double trackGain = 0.0;
    std::optional<QString> mediaSourceId;

    // Songs are the same song when their ids are equal.
    bool operator==(const Song &other) const { return id == other.id; }
};

inline size_t qHash(const Song &song, size_t seed = 0) noexcept
{
    return qHash(song.id, seed);
}

struct Album {
    QString id;
    QString title;
    QStringList artists;
    QStringList albumArtists;
    int year = 0;
    QString coverArtId;
    double rating = 0.0;
    std::optional<QDateTime> starred;
    int duration = 0; // seconds
    QDateTime createdTime;
    QStringList artistIds;
    QStringList albumArtistIds;
    int songCount = 0;
    QString titleAlpha;
    QString artistAlpha;
};

struct Artist {
    QString id;
    QString name;
    std::optional<QString> biography;
    int albumCount = 0;
    std::optional<int> songCount;
    std::optional<int> playCount;
    std::optional<int> rating;
    std::optional<double> size;
    std::optional<QString> artistImageUrl;
    QString indexType;
    std::optional<QDateTime> playDate;
    std::optional<QDateTime> starred;
    QList<Artist> similarArtists; // filled by getArtist only
};

struct Playlist {
    QString id;
    QString name;
    int songCount = 0;
    int duration = 0;      // seconds
    bool isPublic = false; // "public" in every text and JSON form
    QString owner;
    QDateTime createTime;
    QDateTime updateTime;
};

struct LyricsInfo {
    QString title;
    QString artist;
    QString id;
    QString plugin; // the source that found it; "Custom API" for the custom lyric service
    QString lyric;  // LRC when timed
};

struct ScanStatus {
    bool scanning = false;
    int count = 0;
    int folderCount = 0;
    std::optional<QDateTime> lastScan;
};

struct MusicServerInfo {
    QString status;
    QString type; // the server product as shown to the user
    QString serverVersion;
    QString version; // the API version
    std::optional<ScanStatus> scanStatus;
    // What a Plex server said about itself; kept in memory only, never stored.
    std::shared_ptr<const PlexServerInfo> plexServerInfo;
};
