/*
 * Declares the enumerations that are stored by index and registers them with Qt's meta-object
 * system, which supplies their names and counts at run time. The templates at the end build on
 * that: enumText and enumName turn a value into text, and enumFromIndex turns a stored number back
 * into a value after a range check. They work only for enumerations registered with Q_ENUM_NS.
 */
#pragma once

#include <QMetaEnum>
#include <QObject>
#include <QString>

#include <optional>

// The system's stored enumerations. Declaration order is the stored index:
// never reorder, only append.
namespace Enums {
// Gives the namespace the meta-object that each Q_ENUM_NS below registers with;
// QMetaEnum::fromType would not compile for these types without it.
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

} // namespace Enums

using Enums::AlbumCoverStyle;
using Enums::AudioFormat;
using Enums::AudioQuality;
using Enums::DesktopLyricDisplayType;
using Enums::DownloadStatus;
using Enums::HomeSuggestionType;
using Enums::MSExceptionType;
using Enums::MusicControllerStyle;
using Enums::MusicServerType;
using Enums::PlayMode;
using Enums::Sort;
using Enums::SortType;
using Enums::TargetLanguage;
using Enums::ThemeType;
using Enums::TranslationType;

// "MusicServerType.plex": the enumeration's name, a dot and the value's name.
template <typename E> QString enumText(E value)
{
    // enumName() leaves out the enclosing namespace, so the text starts with "MusicServerType" and
    // not with "Enums".
    const QMetaEnum meta = QMetaEnum::fromType<E>();
    return QString::fromLatin1(meta.enumName()) + u'.' +
           QString::fromLatin1(meta.valueToKey(int(value)));
}

// The value's name alone ("plex").
template <typename E> QString enumName(E value)
{
    // A number outside the declared values has no key, and the result is then a null string.
    return QString::fromLatin1(QMetaEnum::fromType<E>().valueToKey(int(value)));
}

// The value stored at an index; none outside the declared range.
template <typename E> std::optional<E> enumFromIndex(qint64 index)
{
    const QMetaEnum meta = QMetaEnum::fromType<E>();
    // Checked while still 64 bits wide, so a huge stored number cannot wrap into range when
    // narrowed to int. For ThemeType 2 gives darkTheme and 4 gives none.
    if (index < 0 || index >= meta.keyCount())
        return std::nullopt;
    // Looks up by position, which equals the value because no enumeration here assigns its own
    // numbers.
    return E(meta.value(int(index)));
}

// The values run from 0 without gaps, so this is also one past the highest: 3 for PlayMode.
template <typename E> int enumCount()
{
    return QMetaEnum::fromType<E>().keyCount();
}
