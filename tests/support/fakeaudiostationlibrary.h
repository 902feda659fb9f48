#pragma once

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class FakeLibrary;

// The library a fake Audio Station serves, as the server's own JSON entries,
// and the answers of its list, info and playlist methods. Not thread-safe:
// the fake server guards it.
class FakeAudioStationLibrary {
public:
    struct PlaylistEntry {
        QJsonObject entry; // "id", "name", "library", ...
        QStringList songIds;
    };
    using Params = QHash<QString, QString>;
    // How "getinfo" of a playlist pages its songs: by "songs_offset" and
    // "songs_limit" with "songs_total", as the server does; or not at all
    // (every song in every answer), with or without "songs_total".
    enum class PlaylistPaging { songsKeys, ignored, ignoredWithoutTotal };

    // The small library of the fixture file.
    static FakeAudioStationLibrary fromFixture();
    // The generated library of the fake-server kit, as this server lists it.
    static FakeAudioStationLibrary fromFakeLibrary(const FakeLibrary &library);

    QList<QJsonObject> songs;
    QList<QJsonObject> albums;
    QList<QJsonObject> artists;
    QList<PlaylistEntry> playlists;

    // Adds a playlist of the given songs (ids may repeat) and returns its id.
    QString addPlaylist(const QString &name, const QStringList &songIds);
    const PlaylistEntry *playlist(const QString &id) const;
    PlaylistEntry *playlist(const QString &id);

    // "data" objects of the answers, from the request's parameters.
    QJsonObject songList(const Params &params) const;
    QJsonObject songInfo(const Params &params) const;
    QJsonObject albumList(const Params &params) const;
    QJsonObject artistList(const Params &params) const;
    QJsonObject playlistList(const Params &params) const;
    // None when the playlist is unknown.
    std::optional<QJsonObject>
    playlistInfo(const Params &params, PlaylistPaging paging = PlaylistPaging::songsKeys) const;

    // Changes; false when the playlist or song is unknown.
    QString createPlaylist(const QString &name);
    bool renamePlaylist(const QString &id, const QString &name);
    bool deletePlaylist(const QString &id);
    // Offset -1 appends; otherwise the range [offset, offset + limit) is replaced.
    bool updatePlaylistSongs(const QString &id, int offset, int limit, const QStringList &songIds);
    bool setRating(const QString &songId, int rating);

private:
    int m_nextPlaylist = 100;
};

// {"data": data, "success": true} as compact JSON.
QByteArray fakeAudioStationSuccess(const QJsonObject &data = {});
// {"error": {"code": code}, "success": false}.
QByteArray fakeAudioStationFailure(int code);
QByteArray fakeAudioStationFixture(const QString &name);
QString fakeAudioStationFixturePath(const QString &name);
