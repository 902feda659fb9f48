/*
 * Answers Subsonic requests over HTTP from a generated library. A request under /rest/ has its
 * token checked first; once it passes, answer picks the reply by method name and leaves most of
 * the XML to FakeSubsonicReplies. FakeSubsonic installs that wildcard route in its constructors,
 * and serve adds a route for one method with a fixed reply behind the same check. Writes are
 * acknowledged but change nothing; a different library comes in only through replaceLibrary.
 */
#include "fakesubsonic.h"
#include "fixtures.h"

#include <QCryptographicHash>
#include <QFile>

using namespace Qt::StringLiterals;

namespace {

FakeResponse xmlReply(QByteArray body)
{
    return FakeResponse::xml(std::move(body));
}

// The token a client must send: MD5 of the password followed by the salt.
bool signedBy(const FakeRequest &request, const FakeAccount &account)
{
    const std::optional<QString> user = request.queryValue(u"u"_s);
    const std::optional<QString> salt = request.queryValue(u"s"_s);
    const std::optional<QString> token = request.queryValue(u"t"_s);
    if (!user || !salt || !token || *user != account.username)
        return false;
    // The salt goes after the password: for password sesame and salt abc the hash is taken of
    // "sesameabc". toHex gives lower-case digits and the comparison is exact, so a token in upper
    // case is refused.
    const QByteArray expected =
        QCryptographicHash::hash((account.password + *salt).toUtf8(), QCryptographicHash::Md5)
            .toHex();
    return token->toLatin1() == expected;
}

FakeResponse refused()
{
    return xmlReply(FakeSubsonicReplies::errorEnvelope(u"40"_s, u"Wrong username or password."_s));
}

FakeResponse answer(const FakeLibrary &library, const FakeRequest &request)
{
    // "/rest/ping.view" becomes "ping.view" and then "ping", so both spellings reach the same
    // branch.
    QString method = request.path.mid(6); // after "/rest/"
    if (method.endsWith(u".view"_s))
        method.chop(5);
    // The reply builders take a QUrlQuery, so the request's pairs are copied into one, in order.
    QUrlQuery query;
    for (const auto &[key, value] : request.query)
        query.addQueryItem(key, value);

    using namespace FakeSubsonicReplies;
    if (method == u"ping")
        return xmlReply(envelope({}));
    if (method == u"getScanStatus")
        return xmlReply(scanStatus(library));
    if (method == u"search2")
        return xmlReply(search2(library, query));
    if (method == u"getAlbumList2")
        return xmlReply(albumList2(library, query));
    if (method == u"getIndexes")
        return xmlReply(indexes(library));
    if (method == u"getPlaylists")
        return xmlReply(playlists(library));
    if (method == u"getPlaylist")
        return xmlReply(playlist(library, request.queryValue(u"id"_s).value_or(QString())));
    if (method == u"getSong")
        return xmlReply(song(library, request.queryValue(u"id"_s).value_or(QString())));
    if (method == u"stream") {
        const QString id = request.queryValue(u"id"_s).value_or(QString());
        // audioFor takes the song's position, not its id, hence the search by index.
        for (qsizetype i = 0; i < library.songs.size(); ++i)
            if (library.songs[i].id == id)
                return FakeResponse::bytes(library.audioFor(int(i)), "audio/wav");
        return xmlReply(errorEnvelope(u"70"_s, u"Song not found"_s));
    }
    // The reply is fixed and the library is const here, so this call adds nothing to a later
    // getPlaylists.
    if (method == u"createPlaylist")
        return xmlReply(envelope("<playlist id=\"playlist-new\" name=\"\" songCount=\"0\" "
                                 "duration=\"0\" created=\"2024-03-02T10:15:30Z\" "
                                 "changed=\"2024-03-02T10:15:30Z\"/>"));
    static const QStringList acknowledged = {u"updatePlaylist"_s, u"deletePlaylist"_s,
                                             u"star"_s,           u"unstar"_s,
                                             u"setRating"_s,      u"scrobble"_s};
    if (acknowledged.contains(method))
        return xmlReply(envelope({}));
    // A method not handled above gets an HTML page with status 404 instead of a Subsonic envelope,
    // so the client finds no error code in it.
    return FakeResponse::text("<html><body><h1>404 Not Found</h1></body></html>", 404);
}

} // namespace

void installFakeSubsonic(FakeHttpServer &server, const FakeLibrary &library,
                         const FakeAccount &account)
{
    // The handler runs on the server's threads and may outlive the caller's
    // library: it keeps a copy of its own.
    server.route(u"GET"_s, u"/rest/*"_s,
                 [library = std::make_shared<const FakeLibrary>(library),
                  account](const FakeRequest &request) {
                     return signedBy(request, account) ? answer(*library, request) : refused();
                 });
}

FakeSubsonic::FakeSubsonic(int songCount, FakeAccount account)
    : m_library(std::make_shared<const FakeLibrary>(songCount)), m_account(std::move(account))
{
    installFakeSubsonic(m_server, *m_library, m_account);
}

FakeSubsonic::FakeSubsonic(const FakeLibrary &library, FakeAccount account)
    : m_library(std::make_shared<const FakeLibrary>(library)), m_account(std::move(account))
{
    installFakeSubsonic(m_server, *m_library, m_account);
}

void FakeSubsonic::replaceLibrary(const FakeLibrary &library)
{
    m_library = std::make_shared<const FakeLibrary>(library);
    // The route installed earlier holds its own copy of the old library, so changing m_library
    // alone would leave the answers as they were.
    installFakeSubsonic(m_server, *m_library, m_account);
}

void FakeSubsonic::serve(const QString &method, FakeResponse response)
{
    // Reply and account are captured by value because the handler runs after serve has returned;
    // each signed request gets the same reply.
    m_server.route(u"GET"_s, u"/rest/"_s + method,
                   [response, account = m_account](const FakeRequest &request) {
                       return signedBy(request, account) ? response : refused();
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
    return fixturePath(QStringLiteral("subsonic"));
}

QByteArray FakeSubsonic::fixture(const QString &name)
{
    QFile file(fixturesDir() + u'/' + name + u".xml"_s);
    // A missing file ends the whole test process, so a misspelt name cannot pass for an empty
    // reply.
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", qPrintable(file.fileName()));
    return file.readAll();
}
