#include "fakesubsonic.h"

#include <QCryptographicHash>
#include <QFile>

using namespace Qt::StringLiterals;

namespace {

FakeResponse xmlReply(QByteArray body)
{
    return FakeResponse::xml(std::move(body));
}

// The token a client must send: MD5 of the password followed by the salt.
bool signedBy(const FakeRequest &request, const QString &username, const QString &password)
{
    const std::optional<QString> user = request.queryValue(u"u"_s);
    const std::optional<QString> salt = request.queryValue(u"s"_s);
    const std::optional<QString> token = request.queryValue(u"t"_s);
    if (!user || !salt || !token || *user != username)
        return false;
    const QByteArray expected =
        QCryptographicHash::hash((password + *salt).toUtf8(), QCryptographicHash::Md5).toHex();
    return token->toLatin1() == expected;
}

QString methodOf(const FakeRequest &request)
{
    QString method = request.path.mid(qsizetype(strlen("/rest/")));
    if (method.endsWith(u".view"_s))
        method.chop(5);
    return method;
}

FakeResponse answer(const FakeSubsonicLibrary &library, const FakeRequest &request)
{
    const QString method = methodOf(request);
    QUrlQuery query;
    for (const auto &[key, value] : request.query)
        query.addQueryItem(key, value);
    if (method == u"ping")
        return xmlReply(FakeSubsonicLibrary::envelope({}));
    if (method == u"getScanStatus")
        return xmlReply(library.scanStatus());
    if (method == u"search2")
        return xmlReply(library.search2(query));
    if (method == u"getAlbumList2")
        return xmlReply(library.albumList2(query));
    if (method == u"getIndexes")
        return xmlReply(library.indexes());
    if (method == u"getPlaylists")
        return xmlReply(library.playlistsReply());
    if (method == u"getPlaylist")
        return xmlReply(library.playlist(query));
    if (method == u"createPlaylist")
        return xmlReply(FakeSubsonicLibrary::envelope(
            "<playlist id=\"playlist-new\" name=\"\" songCount=\"0\" duration=\"0\" "
            "created=\"2024-03-02T10:15:30Z\" changed=\"2024-03-02T10:15:30Z\"/>"));
    static const QStringList acknowledged = {u"updatePlaylist"_s, u"deletePlaylist"_s,
                                             u"star"_s,           u"unstar"_s,
                                             u"setRating"_s,      u"scrobble"_s};
    if (acknowledged.contains(method))
        return xmlReply(FakeSubsonicLibrary::envelope({}));
    return FakeResponse::text("<html><body><h1>404 Not Found</h1></body></html>", 404);
}

} // namespace

FakeSubsonic::FakeSubsonic(int songCount, QString username, QString password)
    : m_library(std::make_shared<const FakeSubsonicLibrary>(songCount)),
      m_username(std::move(username)), m_password(std::move(password))
{
    // Copies only: handlers run on the server's threads.
    m_server.route(
        u"GET"_s, u"/rest/*"_s,
        [library = m_library, user = m_username, pass = m_password](const FakeRequest &request) {
            if (!signedBy(request, user, pass))
                return xmlReply(
                    FakeSubsonicLibrary::errorEnvelope(u"40"_s, u"Wrong username or password."_s));
            return answer(*library, request);
        });
}

void FakeSubsonic::serve(const QString &method, FakeResponse response)
{
    m_server.route(u"GET"_s, u"/rest/"_s + method,
                   [response, user = m_username, pass = m_password](const FakeRequest &request) {
                       if (!signedBy(request, user, pass))
                           return xmlReply(FakeSubsonicLibrary::errorEnvelope(
                               u"40"_s, u"Wrong username or password."_s));
                       return response;
                   });
}

void FakeSubsonic::serveXml(const QString &method, const QByteArray &body)
{
    serve(method, xmlReply(body));
}

void FakeSubsonic::serveFixture(const QString &method, const QString &name)
{
    serveXml(method, fixture(name));
}

QList<FakeRequest> FakeSubsonic::requestsTo(const QString &method) const
{
    return m_server.requestsTo(u"/rest/"_s + method);
}

QString FakeSubsonic::fixturesDir()
{
    return QStringLiteral(VELLORIA_FIXTURES_DIR "/subsonic");
}

QByteArray FakeSubsonic::fixture(const QString &name)
{
    QFile file(fixturesDir() + u'/' + name + u".xml"_s);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", qPrintable(file.fileName()));
    return file.readAll();
}
