#pragma once

#include <QByteArray>
#include <QString>
#include <QUrlQuery>

class FakeLibrary;

// The XML envelopes a Subsonic server answers with, for the generated library.
namespace FakeSubsonicReplies {

// "<subsonic-response ... status="ok">" around the body; empty when there is none.
QByteArray envelope(const QByteArray &body, const QByteArray &extraAttributes = {});
QByteArray errorEnvelope(const QString &code, const QString &message);

// Paged by "songOffset" and "songCount", as a search with an empty phrase.
QByteArray search2(const FakeLibrary &library, const QUrlQuery &query);
// Paged by "offset" and "size"; every order answers the library's order.
QByteArray albumList2(const FakeLibrary &library, const QUrlQuery &query);
QByteArray indexes(const FakeLibrary &library);
QByteArray playlists(const FakeLibrary &library);
// An error envelope (code 70) for an unknown playlist.
QByteArray playlist(const FakeLibrary &library, const QString &id);
QByteArray scanStatus(const FakeLibrary &library);
// One song's record; an error envelope (code 70) for an unknown song.
QByteArray song(const FakeLibrary &library, const QString &id);

} // namespace FakeSubsonicReplies
