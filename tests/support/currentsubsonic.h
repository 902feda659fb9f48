/*
 * Makes a fake Subsonic server the one the app talks to. The constructor sets up settings,
 * connectivity and the shared client in process-wide state, and the destructor puts them back, so
 * only one such object may be alive at a time. A test first stores the answers with serveSong or
 * serveLyrics and then calls app code, which fetches them over HTTP.
 */
#pragma once

#include "servers/serverruntime.h"
#include "librarytestdatabase.h"
#include "core/appruntime.h"
#include "core/appsettings.h"
#include "fakesubsonic.h"
#include "servers/musicserverclient.h"
#include "servers/musicserversettings.h"
#include "servers/serverconnectionstate.h"

#include <QString>

// A fresh library database and fresh settings, with a Subsonic server on
// loopback as the current server, reached through the real connector, and the
// network up, for as long as the object lives.
class CurrentSubsonic {
public:
    CurrentSubsonic()
    {
        AppSettings::useFreshDefaultsForTests();
        AppRuntime::setConnectivity(ConnectivityType::ethernet);
        // The offline flag is separate from the connectivity, so both are set; an earlier test may
        // have left it on.
        AppRuntime::connectionState().setOffline(false);
        // Address and account are taken from the fake itself, so the connector signs in with what
        // the fake expects.
        config = ServerConfig::create(
            QList<ServerCredential>{ServerCredential(fake.username(), fake.password())},
            QStringList{fake.baseUrl()}, MusicServerType::subsonic);
        AppSettings::musicServer().addServerConfig(config, true);
        AppRuntime::musicServerClient().attachServerSettings(AppSettings::musicServer());
    }
    ~CurrentSubsonic()
    {
        // Detached while the settings still hold the server; they are reset last.
        AppRuntime::musicServerClient().detachServerSettings();
        AppRuntime::connectionState().setOffline(false);
        AppRuntime::setConnectivity(std::nullopt);
        AppSettings::resetForTests();
    }

    // getSong answers this song.
    void serveSong(const QString &id, const QString &title,
                   const QString &artist = QStringLiteral("Mira Vale"))
    {
        fake.serveXml(
            QStringLiteral("getSong"),
            (QStringLiteral("<subsonic-response xmlns=\"http://subsonic.org/restapi\" "
                            "status=\"ok\" version=\"1.15.0\"><song id=\"%1\" title=\"%2\" "
                            "album=\"Coastline\" artist=\"%3\" artistId=\"ar7\" "
                            "albumId=\"al7\" duration=\"211\" "
                            "path=\"Mira Vale/Coastline/07.mp3\" "
                            "created=\"2020-01-15T12:00:00.000Z\"/>"
                            "</subsonic-response>")
                 .arg(id, title, artist))
                .toUtf8());
    }
    // getLyrics answers this text (an empty lyric element for none).
    void serveLyrics(const QString &text)
    {
        // The text is escaped, so lyrics containing an ampersand or angle brackets still give
        // well-formed XML.
        fake.serveXml(QStringLiteral("getLyrics"),
                      (QStringLiteral("<subsonic-response xmlns=\"http://subsonic.org/restapi\" "
                                      "status=\"ok\" version=\"1.15.0\"><lyrics>%1</lyrics>"
                                      "</subsonic-response>")
                           .arg(text.toHtmlEscaped()))
                          .toUtf8());
    }

    // Built with the other members before the constructor body runs, which needs its address for
    // the config.
    FakeSubsonic fake;
    LibraryTestDatabase db;
    std::shared_ptr<ServerConfig> config;
};
