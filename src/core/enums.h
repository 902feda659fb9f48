#pragma once

#include <QMetaEnum>
#include <QObject>
#include <QString>
#include <QStringView>

#include <optional>

// The system's enumerations. Where one is stored, its declaration order is the
// stored index: never reorder, only append. A value named after a C++ keyword
// carries a trailing underscore, which its text form leaves out.
namespace Enums {
Q_NAMESPACE

enum class AudioQuality { origin, high, standard, low, higher, unknown };
Q_ENUM_NS(AudioQuality)

enum class AudioFormat { origin, mp3, aac, opus };
Q_ENUM_NS(AudioFormat)

enum class MusicServerType { subsonic, navidrome, jellyfin, emby, audioStation, plex };
Q_ENUM_NS(MusicServerType)

enum class MSExceptionType {
    responseParseError,
    serverError,
    invalidUsernameOrPassword,
    unknown,
    missingParameter,
    clientVersionTooLow,
    serverVersionTooLow,
    unsupportedAuthenticationMethod,
    insufficientPermissions,
    trialExpired,
    pleaseSelectPlexServer,
    notFound,
    twoFactorRequired,
};
Q_ENUM_NS(MSExceptionType)

// The server's album-list orders.
enum class Sort { random, rating, recentAdd, title };
Q_ENUM_NS(Sort)

enum class DesktopLyricDisplayType { singleLine, doubleLine, singleLineWithTranslation };
Q_ENUM_NS(DesktopLyricDisplayType)

enum class SortType {
    addTimeAsc,
    addTimeDesc,
    nameAsc,
    nameDesc,
    artistAsc,
    artistDesc,
    random,
    albumAsc,
    albumDesc,
    starTimeAsc,
    starTimeDesc,
    publishTimeAsc,
    publishTimeDesc,
};
Q_ENUM_NS(SortType)

enum class ThemeType { defaultTheme, lightTheme, darkTheme, systemTheme };
Q_ENUM_NS(ThemeType)

enum class MusicControllerStyle { color, blur };
Q_ENUM_NS(MusicControllerStyle)

enum class HomeSuggestionType { song, album };
Q_ENUM_NS(HomeSuggestionType)

enum class AlbumCoverStyle { circle, square };
Q_ENUM_NS(AlbumCoverStyle)

enum class DownloadStatus { pending, downloading, paused, failed, completed };
Q_ENUM_NS(DownloadStatus)

enum class PlayMode { all, shuffle, one };
Q_ENUM_NS(PlayMode)

enum class TranslationType { none, google, baidu };
Q_ENUM_NS(TranslationType)

enum class TargetLanguage { zhCn, enUs };
Q_ENUM_NS(TargetLanguage)

// Enumerations that are never stored; their text forms still appear in logs.

// The subject of a cover.
enum class CoverType { album, artist, song };
Q_ENUM_NS(CoverType)

enum class LoginState { idle, loading, success, fail, selectPlexServer, otp };
Q_ENUM_NS(LoginState)

// The list and lyric menu actions.
enum class PopupMenuType {
    applyLyricsOffset,
    cancelLyricsOffset,
    separateTranslation,
    cancelSeparateTranslation,
    translateLyrics,
    cancelTranslateLyrics,
    refresh,
    sort,
    suggestionSize,
    downloadAll,
    rename,
    importPlaylist,
    exportPlaylist,
    removeFromSongList,
    delete_,
    deleteAll,
    saveChanges,
};
Q_ENUM_NS(PopupMenuType)

enum class FilterType { favorite, stars, decade, albumType, multipleVersions };
Q_ENUM_NS(FilterType)

enum class CompareType { eq, between };
Q_ENUM_NS(CompareType)

enum class AlbumType { track, live, compilation };
Q_ENUM_NS(AlbumType)

// The source of a lyric lookup.
enum class DataSourceType { none, server, custom };
Q_ENUM_NS(DataSourceType)

enum class NowPlayingTab { recommend, songs, lyrics };
Q_ENUM_NS(NowPlayingTab)

enum class FeedbackType { problem, suggestion, other };
Q_ENUM_NS(FeedbackType)

enum class PlayerType { local, dlna };
Q_ENUM_NS(PlayerType)

// The connection state of an output device; the local device is always disconnected.
enum class ConnectingState { disconnected, connecting, connected };
Q_ENUM_NS(ConnectingState)

enum class PlayerEventType {
    audioInfo,
    duration,
    lyricLine,
    playState,
    playableDevices,
    playing,
    position,
    queue
};
Q_ENUM_NS(PlayerEventType)

enum class RouteChangedType { didPush, didPop, didRemove, didReplace };
Q_ENUM_NS(RouteChangedType)

enum class RateReason { maxBitrate, earliestReleaseDate, loved, inPlaylist, sameAlbumName };
Q_ENUM_NS(RateReason)

// The DLNA output's play state and connection state.
enum class PlaybackState { buffering, noAudio, playing };
Q_ENUM_NS(PlaybackState)

enum class CastState { connected, disconnected };
Q_ENUM_NS(CastState)

} // namespace Enums

using Enums::AlbumCoverStyle;
using Enums::AlbumType;
using Enums::AudioFormat;
using Enums::AudioQuality;
using Enums::CastState;
using Enums::CompareType;
using Enums::ConnectingState;
using Enums::CoverType;
using Enums::DataSourceType;
using Enums::DesktopLyricDisplayType;
using Enums::DownloadStatus;
using Enums::FeedbackType;
using Enums::FilterType;
using Enums::HomeSuggestionType;
using Enums::LoginState;
using Enums::MSExceptionType;
using Enums::MusicControllerStyle;
using Enums::MusicServerType;
using Enums::NowPlayingTab;
using Enums::PlaybackState;
using Enums::PlayerEventType;
using Enums::PlayerType;
using Enums::PlayMode;
using Enums::PopupMenuType;
using Enums::RateReason;
using Enums::RouteChangedType;
using Enums::Sort;
using Enums::SortType;
using Enums::TargetLanguage;
using Enums::ThemeType;
using Enums::TranslationType;

// The kinds of song list a view shows and a queue is started from. Not a
// Q_ENUM: each kind is stored as its own text (songSourceTypeText, whose
// table in enums.cpp is the only place that spells them), in queue ids, the
// saved queue's page, the "/songs" route and the automatic-download choices,
// never as an index or as its C++ name.
enum class SongSourceType {
    allMusic,
    localMusic,
    starredMusic,
    suggest,
    album,
    songList,
    folder,
    artistSong,
    oftenPlayed,
    recentlyPlayed,
    search,
};

// The stored text of a kind, as written before the kinds were typed.
QString songSourceTypeText(SongSourceType type);
// The kind whose stored text is `text`, exactly; none for any other text.
std::optional<SongSourceType> songSourceTypeFromText(QStringView text);

// The value's name alone ("plex").
template <typename E> QString enumName(E value)
{
    QString name = QString::fromLatin1(QMetaEnum::fromType<E>().valueToKey(int(value)));
    if (name.endsWith(u'_'))
        name.chop(1);
    return name;
}

// "MusicServerType.plex": the enumeration's name, a dot and the value's name.
template <typename E> QString enumText(E value)
{
    return QString::fromLatin1(QMetaEnum::fromType<E>().enumName()) + u'.' + enumName(value);
}

// The value stored at an index; none outside the declared range.
template <typename E> std::optional<E> enumFromIndex(qint64 index)
{
    const QMetaEnum meta = QMetaEnum::fromType<E>();
    if (index < 0 || index >= meta.keyCount())
        return std::nullopt;
    return E(meta.value(int(index)));
}

template <typename E> int enumCount()
{
    return QMetaEnum::fromType<E>().keyCount();
}
