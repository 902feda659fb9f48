#pragma once

#include "data/enums.h"
#include "fakehttpserver.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QMutex>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

// A MediaBrowser-dialect server (Jellyfin, or Emby through FakeEmby) on
// loopback. It serves a library loaded from tests/fixtures/<kind>/ or
// generated to a size, answers the queries, writes and sign-in the connector
// uses, keeps what the writes change, and records every request (http()).
// Requests other than the sign-in and the ping need an authorization header
// holding a token this fake issued. Tests replace any answer by adding a
// route of their own to http(): later routes win.
class FakeJellyfin {
public:
    explicit FakeJellyfin(MusicServerType kind = MusicServerType::jellyfin);
    virtual ~FakeJellyfin();
    FakeJellyfin(const FakeJellyfin &) = delete;
    FakeJellyfin &operator=(const FakeJellyfin &) = delete;

    MusicServerType kind() const { return m_kind; }
    FakeHttpServer &http() { return m_http; }
    QString baseUrl() const { return m_http.baseUrl(); }

    // Replaces the library by one of the given size, in the fixtures' shapes:
    // a tenth as many albums, a fortieth as many artists and a few playlists.
    void generateLibrary(int songCount);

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

protected:
    FakeResponse handle(const FakeRequest &request);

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
    FakeHttpServer m_http;
};

class FakeEmby : public FakeJellyfin {
public:
    FakeEmby() : FakeJellyfin(MusicServerType::emby) {}
};
