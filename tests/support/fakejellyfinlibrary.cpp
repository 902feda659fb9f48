// The fake's library: the fixture files, or one generated to a size.

#include "fakejellyfin.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QMutexLocker>
#include <QTimeZone>

using namespace Qt::StringLiterals;

namespace {

QJsonDocument readFixture(const QString &kind, const QString &name)
{
    QFile file(QStringLiteral(VELLORIA_FIXTURES_DIR) + u'/' + kind + u'/' + name);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll());
}

QList<QJsonObject> itemsOf(const QJsonDocument &document)
{
    QList<QJsonObject> out;
    for (const QJsonValue &entry : document.object().value(u"Items"_s).toArray())
        out.append(entry.toObject());
    return out;
}

QJsonArray references(const QList<QPair<QString, QString>> &idsAndNames)
{
    QJsonArray out;
    for (const auto &[id, name] : idsAndNames)
        out.append(QJsonObject{{u"Name"_s, name}, {u"Id"_s, id}});
    return out;
}

QString isoUtc(const QDateTime &time)
{
    return time.toUTC().toString(u"yyyy-MM-dd'T'HH:mm:ss.zzz'0000Z'"_s);
}

} // namespace

void FakeJellyfin::loadFixtures()
{
    const QString kind = enumName(m_kind);
    Library library;
    library.songs = itemsOf(readFixture(kind, u"songs.json"_s));
    library.albums = itemsOf(readFixture(kind, u"albums.json"_s));
    library.artists = itemsOf(readFixture(kind, u"artists.json"_s));
    library.playlists = itemsOf(readFixture(kind, u"playlists.json"_s));
    for (const QJsonObject &playlist : std::as_const(library.playlists)) {
        const QString id = playlist[u"Id"_s].toString();
        library.entries.insert(id,
                               itemsOf(readFixture(kind, u"playlist_items_"_s + id + u".json"_s)));
    }
    library.artistDetail = readFixture(kind, u"artist.json"_s).object();
    library.similarArtists = itemsOf(readFixture(kind, u"similar_artists.json"_s));
    library.views = readFixture(kind, u"views.json"_s).object();
    library.scheduledTasks = readFixture(kind, u"scheduled_tasks.json"_s).array();
    library.systemInfo = readFixture(kind, u"system_info.json"_s).object();
    library.authReply = readFixture(kind, u"authenticate.json"_s).object();
    const QStringList lyricFiles = QDir(QStringLiteral(VELLORIA_FIXTURES_DIR) + u'/' + kind)
                                       .entryList({u"subtitles_*.json"_s});
    for (const QString &file : lyricFiles) {
        const QString songId = file.mid(10).chopped(5);
        library.subtitles.insert(songId, readFixture(kind, file).object());
    }
    QMutexLocker lock(&m_mutex);
    m_library = std::move(library);
}

void FakeJellyfin::generateLibrary(int songCount)
{
    QMutexLocker lock(&m_mutex);
    const bool emby = m_kind == MusicServerType::emby;
    const auto id = [emby](int group, int n) {
        return emby ? QString::number(group * 1'000'000 + n)
                    : QString::number(group).repeated(4) +
                          QString::number(n).rightJustified(28, u'0');
    };
    const int albumCount = std::max(1, (songCount + 9) / 10);
    const int artistCount = std::max(1, songCount / 40);
    const QDateTime base(QDate(2022, 1, 1), QTime(0, 0), Qt::UTC);
    const QString musicView = emby ? m_library.views[u"Items"_s][0][u"Id"_s].toString() : QString();

    Library &library = m_library;
    library.songs.clear();
    library.albums.clear();
    library.artists.clear();
    library.playlists.clear();
    library.entries.clear();

    for (int a = 1; a <= artistCount; ++a) {
        library.artists.append({{u"Name"_s, u"Artist %1"_s.arg(a)},
                                {u"Id"_s, id(3, a)},
                                {u"SortName"_s, u"artist %1"_s.arg(a)},
                                {u"Type"_s, u"MusicArtist"_s},
                                {u"IsFolder"_s, true},
                                {u"UserData"_s, QJsonObject{{u"IsFavorite"_s, a % 7 == 0}}}});
    }
    for (int b = 1; b <= albumCount; ++b) {
        const int artist = (b - 1) % artistCount + 1;
        const QJsonArray artistRef = references({{id(3, artist), u"Artist %1"_s.arg(artist)}});
        library.albums.append({{u"Name"_s, u"Album %1"_s.arg(b)},
                               {u"Id"_s, id(2, b)},
                               {u"DateCreated"_s, isoUtc(base.addSecs(b * 60))},
                               {u"SortName"_s, u"album %1"_s.arg(b)},
                               {u"RunTimeTicks"_s, 10 * 2'000'000'000.0},
                               {u"ProductionYear"_s, 1990 + b % 30},
                               {u"Type"_s, u"MusicAlbum"_s},
                               {u"ChildCount"_s, 10},
                               {u"ArtistItems"_s, artistRef},
                               {u"AlbumArtists"_s, artistRef}});
    }
    for (int s = 1; s <= songCount; ++s) {
        const int album = (s - 1) / 10 + 1;
        const int artist = (album - 1) % artistCount + 1;
        const QJsonArray artistRef = references({{id(3, artist), u"Artist %1"_s.arg(artist)}});
        const QString songId = id(1, s);
        const QString path = u"/music/Artist %1/Album %2/%3 Song %4.flac"_s.arg(artist)
                                 .arg(album)
                                 .arg((s - 1) % 10 + 1, 2, 10, QChar(u'0'))
                                 .arg(s);
        QJsonObject source{
            {u"Id"_s, emby ? u"mediasource_"_s + songId : songId},
            {u"Path"_s, path},
            {u"Container"_s, u"flac"_s},
            {u"Size"_s, 20'000'000 + s},
            {u"Bitrate"_s, 900'000 + s},
            {u"MediaStreams"_s, QJsonArray{QJsonObject{{u"Type"_s, u"Audio"_s}, {u"Index"_s, 0}}}}};
        library.songs.append(
            {{u"Name"_s, u"Song %1"_s.arg(s)},
             {u"Id"_s, songId},
             {u"DateCreated"_s, isoUtc(base.addSecs(s))},
             {u"SortName"_s, u"song %1"_s.arg(s)},
             {u"RunTimeTicks"_s, 1'800'000'000.0 + s},
             {u"ProductionYear"_s, 1990 + album % 30},
             {u"IndexNumber"_s, (s - 1) % 10 + 1},
             {u"ParentIndexNumber"_s, 1},
             {u"Type"_s, u"Audio"_s},
             {u"Artists"_s, QJsonArray{u"Artist %1"_s.arg(artist)}},
             {u"ArtistItems"_s, artistRef},
             {u"Album"_s, u"Album %1"_s.arg(album)},
             {u"AlbumId"_s, id(2, album)},
             {u"AlbumArtists"_s, artistRef},
             {u"UserData"_s, QJsonObject{{u"IsFavorite"_s, s % 13 == 0}, {u"PlayCount"_s, s % 5}}},
             {u"MediaSources"_s, QJsonArray{source}}});
    }
    const int playlistCount = std::min(5, std::max(1, songCount / 100));
    for (int p = 1; p <= playlistCount; ++p) {
        const QString playlistId = id(4, p);
        QList<QJsonObject> entries;
        for (int e = 0; e < 20 && e < songCount; ++e) {
            QJsonObject entry = library.songs.at((p * 37 + e) % songCount);
            entry[u"PlaylistItemId"_s] = id(9, p * 100 + e);
            entries.append(entry);
        }
        QJsonObject playlist{
            {u"Name"_s, u"Playlist %1"_s.arg(p)},        {u"Id"_s, playlistId},
            {u"DateCreated"_s, isoUtc(base.addDays(p))}, {u"Type"_s, u"Playlist"_s},
            {u"ChildCount"_s, entries.size()},           {u"MediaType"_s, u"Audio"_s}};
        if (emby)
            playlist[u"ParentId"_s] = musicView;
        library.playlists.append(playlist);
        library.entries.insert(playlistId, entries);
    }
}
