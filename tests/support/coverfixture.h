/*
 * Surrounds cover-loading tests with a music server and a separate cover service, both on
 * loopback, and a cache folder that is deleted afterwards. The constructor changes process-wide
 * settings and attaches them to the shared client, and the destructor detaches and resets them, so
 * two fixtures must not be alive together. A test runs the cover code and then looks at the
 * requests recorded by the two fakes to see which of them was asked.
 */
#pragma once

#include "servers/serverruntime.h"
#include "core/appruntime.h"
#include "core/appsettings.h"
#include "fakehttpserver.h"
#include "servers/musicserverclient.h"
#include "servers/musicserversettings.h"
#include "servers/serverconfig.h"
#include "storage/storagepaths.h"

#include <QBuffer>
#include <QImage>
#include <QTemporaryDir>

// A picture as a server sends it.
inline QByteArray pictureBytes(int side = 64, const char *format = "PNG", QRgb colour = 0xFF3366CC)
{
    // The picture is really encoded, so code that decodes the answer gets a valid image of side by
    // side pixels in one colour.
    QImage image(side, side, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// A fresh cache folder, fresh settings and one current Jellyfin server on
// loopback whose account carries a token, for as long as the object lives.
// The server answers every cover with a picture until a test says otherwise.
class CoverFixture {
public:
    static constexpr char16_t kToken[] = u"token-of-alice";

    explicit CoverFixture(MusicServerType kind = MusicServerType::jellyfin)
    {
        // Comes first because the server is added to these settings further down.
        AppSettings::useFreshDefaultsForTests();
        StoragePaths::setCacheRoot(m_cacheRoot.path());
        ServerCredential credential(QStringLiteral("alice"), QStringLiteral("pw"));
        credential.token = QString::fromUtf16(kToken);
        config = ServerConfig::create(QList<ServerCredential>{credential},
                                      QStringList{server.baseUrl()}, kind);
        AppSettings::musicServer().addServerConfig(config, true);
        AppRuntime::musicServerClient().attachServerSettings(AppSettings::musicServer());
        server.route(QStringLiteral("GET"), QStringLiteral("/Items/*"),
                     FakeResponse::bytes(pictureBytes(), "image/png"));
    }
    ~CoverFixture()
    {
        // The client lets go of the settings before they are reset.
        AppRuntime::musicServerClient().detachServerSettings();
        AppSettings::resetForTests();
    }

    // The cover service's address in the settings.
    void useCoverService(bool preferServer, const QString &path = QStringLiteral("covers/"))
    {
        CustomApiSettings &custom = AppSettings::customApi();
        custom.coverUrl = coverService.baseUrl() + path;
        custom.preferServerApi = preferServer;
        custom.authentication = QStringLiteral("service-secret");
    }

    // Matches by the start of the path and skips other methods, so "/Items/" collects the cover
    // requests for all items.
    QList<FakeRequest> gets(FakeHttpServer &fake, const QString &path) const
    {
        QList<FakeRequest> picked;
        for (const FakeRequest &request : fake.requests())
            if (request.method == QStringLiteral("GET") && request.path.startsWith(path))
                picked << request;
        return picked;
    }
    QList<FakeRequest> serverCoverGets() const
    {
        // gets() takes a non-const server but only reads its request list, so the cast changes
        // nothing.
        return gets(const_cast<FakeHttpServer &>(server), QStringLiteral("/Items/"));
    }
    QList<FakeRequest> serviceGets() const
    {
        // Finds requests below "/covers" only; a test that passes another path to useCoverService
        // has to call gets() itself.
        return gets(const_cast<FakeHttpServer &>(coverService), QStringLiteral("/covers"));
    }

    QString cacheFolder() const { return StoragePaths::imageCacheDir(); }

    FakeHttpServer server;
    FakeHttpServer coverService;
    std::shared_ptr<ServerConfig> config;

private:
    QTemporaryDir m_cacheRoot;
};
