#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class FakeHttpServer;
class FakeLibrary;

struct FakeAccount {
    QString username;
    QString password;
};

// Teaches a FakeHttpServer to answer as one server kind, serving the library
// to the account.
using FakeKindInstaller =
    std::function<void(FakeHttpServer &server, const FakeLibrary &library, const FakeAccount &)>;

// The kind names the runner accepts: subsonic, navidrome, jellyfin, emby, plex, audiostation.
QStringList fakeKindNames();
// The installer of a kind; null while that kind's fake is not built.
FakeKindInstaller fakeKindInstaller(const QString &kind);
