#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrlQuery>

// A deterministic library for the fake Subsonic server, and the XML envelopes
// it answers with. Ten songs make an album, five albums an artist; a few
// playlists hold runs of songs. Names mix Latin and Chinese so the sort keys and
// index groups have something to do.
class FakeSubsonicLibrary {
public:
    struct SongEntry {
        QString id, title, album, albumId, artist, artistId, path, created, starred;
        int track = 0, year = 0, duration = 0;
        qint64 size = 0;
    };
    struct AlbumEntry {
        QString id, name, artist, artistId, created;
        int year = 0, songCount = 0, duration = 0;
    };
    struct ArtistEntry {
        QString id, name;
        int albumCount = 0;
    };
    struct PlaylistEntry {
        QString id, name, owner, created, changed;
        bool isPublic = false;
        QList<int> songs; // indexes into songs()
    };

    explicit FakeSubsonicLibrary(int songCount = 0);

    const QList<SongEntry> &songs() const { return m_songs; }
    const QList<AlbumEntry> &albums() const { return m_albums; }
    const QList<ArtistEntry> &artists() const { return m_artists; }
    const QList<PlaylistEntry> &playlists() const { return m_playlists; }

    // Envelopes for the library's "rest/" methods, from the request's query.
    QByteArray search2(const QUrlQuery &query) const;
    QByteArray albumList2(const QUrlQuery &query) const;
    QByteArray indexes() const;
    QByteArray playlistsReply() const;
    // An error envelope (code 70) when the playlist is unknown.
    QByteArray playlist(const QUrlQuery &query) const;
    QByteArray scanStatus() const;

    // "<subsonic-response ...>" + body + "</subsonic-response>".
    static QByteArray envelope(const QByteArray &body, const QByteArray &extraAttributes = {});
    static QByteArray errorEnvelope(const QString &code, const QString &message);

private:
    QList<SongEntry> m_songs;
    QList<AlbumEntry> m_albums;
    QList<ArtistEntry> m_artists;
    QList<PlaylistEntry> m_playlists;
};
