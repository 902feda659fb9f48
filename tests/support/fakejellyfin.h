#pragma once

#include "core/enums.h"
#include "fakehttpserver.h"
#include "fakelibrary.h"
#include "fakeserverkinds.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QMutex>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

// A MediaBrowser-dialect server (Jellyfin, or Emby through FakeEmby) on
// loopback. It serves the library of tests/fixtures/<kind>/ or a generated
// FakeLibrary, answers the queries, writes and sign-in the connector uses,
// keeps what the writes change, and records every request (http()).
// Requests other than the sign-in and the ping need an authorization header
// holding a token this fake issued. Tests replace any answer by adding a
// route of their own to http(): later routes win.
class FakeJellyfin {
public:
    // On a server of its own, with the fixtures' library.
    explicit FakeJellyfin(MusicServerType kind = MusicServerType::jellyfin);
    // Answers for `server` (which it does not own) with a generated library;
    // the caller routes the server's requests to answer().
    FakeJellyfin(MusicServerType kind, FakeHttpServer &server, const FakeLibrary &library,
                 const FakeAccount &account);
    virtual ~FakeJellyfin();
    FakeJellyfin(const FakeJellyfin &) = delete;
    FakeJellyfin &operator=(const FakeJellyfin &) = delete;

    MusicServerType kind() const { return m_kind; }
    FakeHttpServer &http() { return *m_http; }
    QString baseUrl() const { return m_http->baseUrl(); }

    // Replaces the fixtures' library by a generated one, in the same shapes.
    void serveLibrary(const FakeLibrary &library);

    // One request, answered as the server would; safe from the server's threads.
    FakeResponse answer(const FakeRequest &request);

    // The account the sign-in accepts ("mira" / "sesame" unless changed).
    void setAccount(const QString &username, const QString &password);
    QString username() const;
    QString password() const;
    QString userId() const;
    // Sign-ins hand out the fixture's token first, then fresh ones. This sets the
    // next one instead; none leaves "AccessToken" out of the reply.
    void setNextToken(std::optional<QString> token);
    // Every token issued so far stops being accepted.
    void revokeTokens();
    QStringList issuedTokens() const;

    // What the library holds now (copies).
    QList<QJsonObject> songs() const;
    QList<QJsonObject> albums() const;
    QList<QJsonObject> artists() const;
    QList<QJsonObject> playlists() const;
    std::optional<QJsonObject> item(const QString &id) const;
    QList<QJsonObject> playlistEntries(const QString &playlistId) const;

private:
    struct Library {
        QList<QJsonObject> songs, albums, artists, playlists;
        QHash<QString, QList<QJsonObject>> entries; // playlist id -> entries in order
        QHash<QString, QJsonObject> subtitles;      // song id -> "Stream.js" reply
        QJsonObject artistDetail;
        QList<QJsonObject> similarArtists;
        QJsonObject views;
        QJsonArray scheduledTasks;
        QJsonObject systemInfo;
        QJsonObject authReply;
    };

    void loadFixtures();
    bool authorised(const FakeRequest &request) const;
    FakeResponse authenticate(const FakeRequest &request);
    FakeResponse userItems(const FakeRequest &request);
    FakeResponse listReply(const QList<QJsonObject> &items, const FakeRequest &request,
                           bool applyFields) const;
    QJsonObject *find(const QString &id);
    QList<QJsonObject> *listOf(const QString &id);
    FakeResponse createPlaylist(const FakeRequest &request);
    FakeResponse changeEntries(const FakeRequest &request, const QString &playlistId);
    FakeResponse updateItem(const FakeRequest &request, const QString &id);
    FakeResponse deleteItems(const QStringList &ids);
    FakeResponse setFavourite(const QString &id, bool favourite);
    FakeResponse markPlayed(const FakeRequest &request, const QString &id);
    QString newId();

    const MusicServerType m_kind;
    mutable QMutex m_mutex;
    Library m_library;
    QString m_username = QStringLiteral("mira");
    QString m_password = QStringLiteral("sesame");
    // Set: the next sign-in hands out this instead of a fresh token (none: no token at all).
    std::optional<std::optional<QString>> m_tokenOverride;
    QSet<QString> m_validTokens;
    QStringList m_issued;
    int m_counter = 0;
    std::optional<FakeLibrary> m_generated; // its songs' audio is served
    FakeHttpServer *m_http = nullptr;
    // Last, so that its threads stop before the library goes.
    std::unique_ptr<FakeHttpServer> m_ownServer;
};

// The runner's way in: serves a generated library as Jellyfin or Emby.
FakeKindInstaller fakeJellyfinInstaller(MusicServerType kind);

class FakeEmby : public FakeJellyfin {
public:
    FakeEmby() : FakeJellyfin(MusicServerType::emby) {}
};
