/*
 * Decides which tiles the song menu offers and how stored ratings map to stars.
 * configuredServerType reads the settings; the other functions work from their arguments alone and
 * keep no state. Each tile carries a key from songActionKey, and songActionFromKey turns that key
 * back into the action by searching the same switch.
 */
#include "songactionrules.h"

#include "core/appsettings.h"
#include "servers/musicserversettings.h"

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

QString pick(bool chinese, const QString &zh, const QString &en)
{
    return chinese ? zh : en;
}

SongActionTile tile(SongAction action, QString label, QString icon, bool enabled = true)
{
    return SongActionTile{action, songActionKey(action), std::move(label), std::move(icon),
                          enabled};
}

// Also serves songMenuShowsRatingBar as its test for these two servers, so a change here moves
// both the delete tile and the rating bar. No server compares unequal to both and gives false.
bool deletesOnServer(std::optional<MusicServerType> server)
{
    return server == MusicServerType::jellyfin || server == MusicServerType::emby;
}

} // namespace

std::optional<MusicServerType> configuredServerType()
{
    // Settings that are not loaded yet count as no server, so this check comes before the first
    // read of them.
    if (!AppSettings::isLoaded())
        return std::nullopt;
    const std::shared_ptr<ServerConfig> server = AppSettings::musicServer().currentServerConfig();
    if (!server)
        return std::nullopt;
    return server->serverType;
}

std::optional<int> songRatingScale(std::optional<MusicServerType> server)
{
    if (!server)
        return std::nullopt;
    switch (*server) {
    case MusicServerType::jellyfin:
    case MusicServerType::emby:
    case MusicServerType::plex:
        return 10;
    case MusicServerType::subsonic:
    case MusicServerType::navidrome:
    case MusicServerType::audioStation:
        return 5;
    }
    // Reached only by a value outside the enumerators; without a default case, compilers can warn
    // when a new server type is not handled above.
    return std::nullopt;
}

bool songMenuShowsRatingBar(std::optional<MusicServerType> server)
{
    return songRatingScale(server).has_value() && !deletesOnServer(server);
}

// On the ten-point scale a rating of 7 shows as 3.5 stars; on the five-point scale, or with none,
// it passes through unchanged.
double shownRatingStars(int rating, std::optional<int> scale)
{
    return scale == 10 ? rating / 2.0 : double(rating);
}

int ratingForStars(double stars, std::optional<int> scale)
{
    // Converting NaN or infinity to int is undefined, so such input ends here as 0, as do negative
    // stars.
    if (!std::isfinite(stars) || stars < 0)
        return 0;
    // 3.5 stars send 7 on the ten-point scale and 3 on the five-point one.
    return int(stars * (scale == 10 ? 2 : 1));
}

// A LocalSong alone is not enough: playNextFromMenu creates one from just the song id.
bool isSongDownloaded(const LibrarySong &song)
{
    return song.localSong && song.localSong->cachedFilePath;
}

QList<SongActionTile> songActionGrid(const SongActionGridInput &in)
{
    const bool zh = in.chinese;
    QList<SongActionTile> tiles;
    // Disabled for the current song, for which playNextFromMenu would do nothing.
    tiles << tile(SongAction::playNext, pick(zh, u"下一首播放"_s, u"Play Next"_s), u"play"_s,
                  !in.current);
    tiles << tile(SongAction::add, pick(zh, u"添加到"_s, u"Add"_s), u"playlistAdd"_s);
    if (in.showRemove)
        tiles << tile(SongAction::remove, pick(zh, u"移除"_s, u"Remove"_s), u"remove"_s);
    if (!in.downloaded)
        tiles << tile(SongAction::download, pick(zh, u"下载"_s, u"Download"_s), u"download"_s);
    // Not the opposite of the download test: a Jellyfin song without a local file gets both tiles,
    // a Subsonic one only Download.
    if (in.downloaded || deletesOnServer(in.server))
        tiles << tile(SongAction::deleteFiles, pick(zh, u"删除"_s, u"Delete"_s), u"delete"_s);
    // A running timer replaces just the label with its clock; key and icon stay the same.
    tiles << tile(SongAction::timer,
                  in.sleepClock ? *in.sleepClock : pick(zh, u"定时停止"_s, u"Timer"_s), u"timer"_s);
    tiles << tile(SongAction::speed, pick(zh, u"播放速度"_s, u"Speed"_s), u"speed"_s);
    return tiles;
}

QList<SongActionTile> songNavigationGrid(bool chinese)
{
    return {tile(SongAction::artist, pick(chinese, u"歌手"_s, u"Artist"_s), u"person"_s),
            tile(SongAction::album, pick(chinese, u"专辑"_s, u"Album"_s), u"album"_s),
            tile(SongAction::info, pick(chinese, u"歌曲信息"_s, u"Info"_s), u"info"_s)};
}

QString songActionKey(SongAction action)
{
    switch (action) {
    case SongAction::playNext:
        return u"playNext"_s;
    case SongAction::add:
        return u"add"_s;
    case SongAction::remove:
        return u"remove"_s;
    case SongAction::download:
        return u"download"_s;
    case SongAction::deleteFiles:
        return u"delete"_s;
    case SongAction::timer:
        return u"timer"_s;
    case SongAction::speed:
        return u"speed"_s;
    case SongAction::artist:
        return u"artist"_s;
    case SongAction::album:
        return u"album"_s;
    case SongAction::info:
        return u"info"_s;
    }
    return {};
}

std::optional<SongAction> songActionFromKey(const QString &key)
{
    // The scan needs the enumerators to run from 0 without gaps and info to stay last; one added
    // after it would never be found. An unknown key gives none.
    for (int i = 0; i <= int(SongAction::info); ++i)
        if (songActionKey(SongAction(i)) == key)
            return SongAction(i);
    return std::nullopt;
}
