/*
 * Defines the settings groups as plain value structs whose Q_PROPERTY lists let the codec reach
 * their fields by name. settingsFromJson starts from fieldMissing() where a group has it, or else
 * from a default-constructed group, and overwrites each field that the text gives a non-null
 * value. A group's codecRules() changes which forms the codec accepts or writes. A new field
 * therefore needs a member with its default, a Q_PROPERTY of a kind the codec knows, and a choice
 * of what older texts without the key give.
 */
#pragma once

#include "core/enums.h"
#include "core/settingsrules.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <optional>

// The settings groups. Each is persisted whole as one JSON text under its own
// preferences key; the property list, in the stored key order, drives the one
// codec (settingscodec.h). A default-constructed group holds the fresh
// defaults; `fieldMissing()`, where a group has it, the values a stored text
// without a key (or with null there) gives.

// Transfer, transcoding, cache and download choices.
struct TransformSettings {
    // Q_GADGET supplies the staticMetaObject that the codec walks, without QObject, so the struct
    // stays copyable and comparable. The macro leaves the access at private, which is why public:
    // follows the properties. A member without a Q_PROPERTY line would be compared but neither
    // saved nor loaded.
    Q_GADGET
    Q_PROPERTY(bool forceOfflineMode MEMBER forceOfflineMode)
    Q_PROPERTY(bool allowMobileStream MEMBER allowMobileStream)
    Q_PROPERTY(Enums::AudioQuality ngOnlineAudioQuality MEMBER ngOnlineAudioQuality)
    Q_PROPERTY(Enums::AudioQuality wifiOnlineAudioQuality MEMBER wifiOnlineAudioQuality)
    Q_PROPERTY(Enums::AudioFormat transcodeFormats MEMBER transcodeFormats)
    Q_PROPERTY(std::optional<bool> waitForTranscode MEMBER waitForTranscode)
    Q_PROPERTY(bool saveWhenStreaming MEMBER saveWhenStreaming)
    Q_PROPERTY(std::optional<QStringList> autoDownloadSongTypes MEMBER autoDownloadSongTypes)
    Q_PROPERTY(Enums::AudioQuality autoDownloadAudioQuality MEMBER autoDownloadAudioQuality)
    Q_PROPERTY(int downloadLimit MEMBER downloadLimit)
    Q_PROPERTY(Enums::AudioQuality lastDownloadAudioQuality MEMBER lastDownloadAudioQuality)
    Q_PROPERTY(std::optional<QString> lastDownloadPath MEMBER lastDownloadPath)
public:
    bool forceOfflineMode = false;
    bool allowMobileStream = false;
    // Stored, like the other enumerations, as its index, so reordering the keys of an enumeration
    // changes what saved texts mean.
    AudioQuality ngOnlineAudioQuality = AudioQuality::standard;
    AudioQuality wifiOnlineAudioQuality = AudioQuality::origin;
    AudioFormat transcodeFormats = AudioFormat::mp3;
    // None: not decided yet.
    std::optional<bool> waitForTranscode;
    bool saveWhenStreaming = true;
    // The starred songs (the text of SongSourceType::starredMusic),
    // "frequently_song", or a playlist as songList's text, "=" and its id;
    // users read none as empty.
    std::optional<QStringList> autoDownloadSongTypes;
    AudioQuality autoDownloadAudioQuality = AudioQuality::origin;
    int downloadLimit = 2; // gigabytes of audio cache
    AudioQuality lastDownloadAudioQuality = AudioQuality::origin;
    std::optional<QString> lastDownloadPath;

    // Differs from the fresh defaults in one field: autoDownloadSongTypes is an empty list in
    // place of none. The writer gives null for none and the reader skips null, so a fresh group
    // saved and loaded comes back with the empty list and does not compare equal to the original.
    static TransformSettings fieldMissing()
    {
        TransformSettings s;
        s.autoDownloadSongTypes = QStringList();
        return s;
    }
    // Compares every member in turn, so a new field takes part without a change here.
    bool operator==(const TransformSettings &) const = default;
};

// The play mode of each kind of list, and looping. A first start plays every
// list in order, while a stored group without a key plays that list shuffled.
struct PlayModeSettings {
    Q_GADGET
    Q_PROPERTY(bool loopMode MEMBER loopMode)
    Q_PROPERTY(Enums::PlayMode allSong MEMBER allSong)
    Q_PROPERTY(Enums::PlayMode localSong MEMBER localSong)
    Q_PROPERTY(Enums::PlayMode starredSong MEMBER starredSong)
    Q_PROPERTY(Enums::PlayMode suggestSong MEMBER suggestSong)
    Q_PROPERTY(Enums::PlayMode albumSong MEMBER albumSong)
    Q_PROPERTY(Enums::PlayMode folderSong MEMBER folderSong)
public:
    bool loopMode = false;
    PlayMode allSong = PlayMode::all;
    PlayMode localSong = PlayMode::all;
    PlayMode starredSong = PlayMode::all;
    PlayMode suggestSong = PlayMode::all;
    PlayMode albumSong = PlayMode::all;
    PlayMode folderSong = PlayMode::all;

    // For the text {"loopMode":true} the result loops and has all six lists on shuffle, while
    // PlayModeSettings() has them on all. Code that wants a first start must construct the group
    // and not parse an empty object.
    static PlayModeSettings fieldMissing()
    {
        PlayModeSettings s;
        s.allSong = s.localSong = s.starredSong = s.suggestSong = s.albumSong = s.folderSong =
            PlayMode::shuffle;
        return s;
    }
    bool operator==(const PlayModeSettings &) const = default;
};

// The sort order of each kind of list. It has no fieldMissing(), so a key absent from the text
// gives the default below, the same as on a first start.
struct SortTypeSettings {
    Q_GADGET
    Q_PROPERTY(Enums::SortType albumSortType MEMBER albumSortType)
    Q_PROPERTY(Enums::SortType artistSortType MEMBER artistSortType)
    Q_PROPERTY(Enums::SortType allSongSortType MEMBER allSongSortType)
    Q_PROPERTY(Enums::SortType localSongSortType MEMBER localSongSortType)
    Q_PROPERTY(Enums::SortType starredSongSortType MEMBER starredSongSortType)
    Q_PROPERTY(Enums::SortType suggestSongSortType MEMBER suggestSongSortType)
    Q_PROPERTY(Enums::SortType albumSongSortType MEMBER albumSongSortType)
    Q_PROPERTY(Enums::SortType songListSongSortType MEMBER songListSongSortType)
    Q_PROPERTY(Enums::SortType folderSortType MEMBER folderSortType)
public:
    SortType albumSortType = SortType::addTimeDesc;
    SortType artistSortType = SortType::artistAsc;
    SortType allSongSortType = SortType::addTimeDesc;
    SortType localSongSortType = SortType::addTimeDesc;
    SortType starredSongSortType = SortType::starTimeDesc;
    SortType suggestSongSortType = SortType::addTimeDesc;
    SortType albumSongSortType = SortType::albumAsc;
    SortType songListSongSortType = SortType::addTimeDesc;
    SortType folderSortType = SortType::nameAsc;
    bool operator==(const SortTypeSettings &) const = default;
};

// Player, lyric display and long-track choices. Also carried whole, in this
// JSON form, inside the desktop-lyrics messages.
struct PlayerSettings {
    // Four reals and desktopLyricDisplayType may arrive as text or as numbers; codecRules() names
    // them by their keys, so a renamed property must be renamed there too. The other fields take
    // their own JSON kind alone: privacyVersion as "1" is refused.
    Q_GADGET
    Q_PROPERTY(bool enableLockLyric MEMBER enableLockLyric)
    Q_PROPERTY(bool enableStatusBarLyric MEMBER enableStatusBarLyric)
    Q_PROPERTY(bool enableDesktopLyric MEMBER enableDesktopLyric)
    Q_PROPERTY(
        Enums::DesktopLyricDisplayType desktopLyricDisplayType MEMBER desktopLyricDisplayType)
    Q_PROPERTY(double desktopLyricOffset MEMBER desktopLyricOffset)
    Q_PROPERTY(double desktopLyricTextSize MEMBER desktopLyricTextSize)
    Q_PROPERTY(qint64 desktopLyricTextColor MEMBER desktopLyricTextColor)
    Q_PROPERTY(double desktopLyricOpacity MEMBER desktopLyricOpacity)
    Q_PROPERTY(bool enableSystemStatusBarLyric MEMBER enableSystemStatusBarLyric)
    Q_PROPERTY(bool showAllSongList MEMBER showAllSongList)
    Q_PROPERTY(int privacyVersion MEMBER privacyVersion)
    Q_PROPERTY(bool stopWhenSongFinished MEMBER stopWhenSongFinished)
    Q_PROPERTY(bool autoPlayOnStart MEMBER autoPlayOnStart)
    Q_PROPERTY(int macStatusBarWidth MEMBER macStatusBarWidth)
    Q_PROPERTY(int longAudioMinDuration MEMBER longAudioMinDuration)
    Q_PROPERTY(bool excludeLongAudio MEMBER excludeLongAudio)
    Q_PROPERTY(bool saveLongAudioProgress MEMBER saveLongAudioProgress)
    Q_PROPERTY(double volume MEMBER volume)
public:
    bool enableLockLyric = false;
    bool enableStatusBarLyric = false;
    bool enableDesktopLyric = false;
    DesktopLyricDisplayType desktopLyricDisplayType = DesktopLyricDisplayType::singleLine;
    double desktopLyricOffset = 20.0;
    double desktopLyricTextSize = 14.0;
    // Needs 64 bits: 0xFFFFFFFF is 4294967295, above the int limit of 2147483647, and the int
    // reader would refuse it.
    qint64 desktopLyricTextColor = 0xFFFFFFFF; // ARGB
    double desktopLyricOpacity = 1.0;
    bool enableSystemStatusBarLyric = false;
    bool showAllSongList = false;
    int privacyVersion = 1;
    bool stopWhenSongFinished = false;
    bool autoPlayOnStart = false;
    int macStatusBarWidth = 300;  // the status-bar item's width
    int longAudioMinDuration = 7; // minutes
    bool excludeLongAudio = false;
    bool saveLongAudioProgress = false;
    // Any finite number is accepted on reading; the codec sets no lower or upper limit.
    double volume = 1.0;

    // The codec finds this function by its exact name; under another name the group would silently
    // get the empty rules.
    static const SettingsRules &codecRules();
    bool operator==(const PlayerSettings &) const = default;
};

// Replay gain choices. Without codecRules() the real below must be stored with its fraction part:
// -3.0 reads, while -3 throws.
struct ReplayGainSettings {
    Q_GADGET
    Q_PROPERTY(bool enable MEMBER enable)
    Q_PROPERTY(bool preferAlbumGain MEMBER preferAlbumGain)
    Q_PROPERTY(double preAmplification MEMBER preAmplification)
public:
    bool enable = false;
    bool preferAlbumGain = true;
    double preAmplification = 0.0; // dB
    bool operator==(const ReplayGainSettings &) const = default;
};

// Four independent switches, all off at first. The reader takes JSON true and false alone, so 1 or
// "true" in the text throws and the group is not read at all.
struct GestureSettings {
    Q_GADGET
    Q_PROPERTY(bool doubleTapBarCover MEMBER doubleTapBarCover)
    Q_PROPERTY(bool doubleTapBarLyric MEMBER doubleTapBarLyric)
    Q_PROPERTY(bool doubleTapNowPlayingList MEMBER doubleTapNowPlayingList)
    Q_PROPERTY(bool preferTranslationLyricBar MEMBER preferTranslationLyricBar)
public:
    bool doubleTapBarCover = false;
    bool doubleTapBarLyric = false;
    bool doubleTapNowPlayingList = false;
    bool preferTranslationLyricBar = false;
    bool operator==(const GestureSettings &) const = default;
};

// The single-server record of configuration version 0 (read only by the
// configuration migration) and the library state still in use. The old
// password and login answer are read but never written.
struct LibrarySettings {
    // A text must hold apiType, lastScanTime and lastFetchedTime, or reading throws. Null will do
    // for the two times but not for apiType. Times here are local text such as "2024-01-02
    // 03:04:05", to the second.
    Q_GADGET
    Q_PROPERTY(Enums::MusicServerType apiType MEMBER apiType)
    Q_PROPERTY(std::optional<QString> serverType MEMBER serverType)
    Q_PROPERTY(std::optional<QString> serverVersion MEMBER serverVersion)
    Q_PROPERTY(std::optional<QString> synoConnectId MEMBER synoConnectId)
    Q_PROPERTY(std::optional<QString> mainHost MEMBER mainHost)
    Q_PROPERTY(std::optional<QString> bakHost MEMBER bakHost)
    Q_PROPERTY(QVariantMap loginInfo MEMBER loginInfo)
    Q_PROPERTY(std::optional<QString> username MEMBER username)
    Q_PROPERTY(std::optional<QString> password MEMBER password)
    Q_PROPERTY(bool scanning MEMBER scanning)
    Q_PROPERTY(int songCount MEMBER songCount)
    Q_PROPERTY(std::optional<QDateTime> lastScanTime MEMBER lastScanTime)
    Q_PROPERTY(std::optional<QDateTime> lastFetchedTime MEMBER lastFetchedTime)
    Q_PROPERTY(QStringList searchHistory MEMBER searchHistory)
public:
    MusicServerType apiType = MusicServerType::subsonic;
    std::optional<QString> serverType;
    std::optional<QString> serverVersion;
    std::optional<QString> synoConnectId;
    std::optional<QString> mainHost;
    std::optional<QString> bakHost;
    // Left out through readOnlyKeys in codecRules(); WriteOptions::includeReadOnlyKeys puts it and
    // password back into the text.
    QVariantMap loginInfo; // secret, never written
    std::optional<QString> username;
    std::optional<QString> password; // secret, never written
    bool scanning = false;
    int songCount = 0;
    // None does not survive a save: the writer puts the current time in its place, here and for
    // lastFetchedTime.
    std::optional<QDateTime> lastScanTime;
    // End of the last completed library sync.
    std::optional<QDateTime> lastFetchedTime;
    QStringList searchHistory;

    static const SettingsRules &codecRules();
    bool operator==(const LibrarySettings &) const = default;
};

// Library sync and suggestion choices.
struct DataFetchSettings {
    // With no codecRules(), the times are stored as milliseconds since the epoch, so 1704067200000
    // is the start of 2024 in UTC, and none as null, which reads back as none. Each kind keeps its
    // own time and interval, except favorites, which have a time alone.
    Q_GADGET
    Q_PROPERTY(bool incrementalSync MEMBER incrementalSync)
    Q_PROPERTY(QString suggestionListId MEMBER suggestionListId)
    Q_PROPERTY(int suggestionSize MEMBER suggestionSize)
    Q_PROPERTY(std::optional<QDateTime> lastFetchTimeOfSongList MEMBER lastFetchTimeOfSongList)
    Q_PROPERTY(int fetchIntervalOfSongList MEMBER fetchIntervalOfSongList)
    Q_PROPERTY(std::optional<QDateTime> lastFetchTimeOfSong MEMBER lastFetchTimeOfSong)
    Q_PROPERTY(int fetchIntervalOfSong MEMBER fetchIntervalOfSong)
    Q_PROPERTY(std::optional<QDateTime> lastFetchTimeOfAlbum MEMBER lastFetchTimeOfAlbum)
    Q_PROPERTY(int fetchIntervalOfAlbum MEMBER fetchIntervalOfAlbum)
    Q_PROPERTY(std::optional<QDateTime> lastFetchTimeOfArtist MEMBER lastFetchTimeOfArtist)
    Q_PROPERTY(int fetchIntervalOfArtist MEMBER fetchIntervalOfArtist)
    Q_PROPERTY(std::optional<QDateTime> lastFetchTimeOfFavorite MEMBER lastFetchTimeOfFavorite)
public:
    bool incrementalSync = true;
    // "yyyy-MM-dd" of its day, a space and 9 random letters and digits.
    QString suggestionListId = QStringLiteral("");
    int suggestionSize = 50;
    std::optional<QDateTime> lastFetchTimeOfSongList;
    int fetchIntervalOfSongList = 1;
    std::optional<QDateTime> lastFetchTimeOfSong;
    int fetchIntervalOfSong = 1;
    std::optional<QDateTime> lastFetchTimeOfAlbum;
    int fetchIntervalOfAlbum = 1;
    std::optional<QDateTime> lastFetchTimeOfArtist;
    int fetchIntervalOfArtist = 1;
    std::optional<QDateTime> lastFetchTimeOfFavorite;
    bool operator==(const DataFetchSettings &) const = default;
};

// The user's own lyric, cover and song-detail service and the lyric
// translation. Its two secrets live in the secure store, never in the text.
struct CustomApiSettings {
    // codecRules() makes authentication and translationAppKey read-only: an older text that still
    // holds them fills the fields, but saving normally leaves them out. A group saved that way and
    // loaded again has none in both, so they must be put back from the secure store.
    Q_GADGET
    Q_PROPERTY(std::optional<QString> authentication MEMBER authentication)
    Q_PROPERTY(bool preferServerApi MEMBER preferServerApi)
    Q_PROPERTY(std::optional<QString> lyricUrl MEMBER lyricUrl)
    Q_PROPERTY(std::optional<QString> lyricConfirmUrl MEMBER lyricConfirmUrl)
    Q_PROPERTY(std::optional<QString> coverUrl MEMBER coverUrl)
    Q_PROPERTY(bool requestAlbumCover MEMBER requestAlbumCover)
    Q_PROPERTY(bool requestArtistImage MEMBER requestArtistImage)
    Q_PROPERTY(std::optional<QString> songDetailUrl MEMBER songDetailUrl)
    Q_PROPERTY(std::optional<QString> songDetailPathRegex MEMBER songDetailPathRegex)
    Q_PROPERTY(Enums::TranslationType translationType MEMBER translationType)
    Q_PROPERTY(std::optional<QString> translationAppId MEMBER translationAppId)
    Q_PROPERTY(std::optional<QString> translationAppKey MEMBER translationAppKey)
    Q_PROPERTY(Enums::TargetLanguage targetLanguage MEMBER targetLanguage)
    Q_PROPERTY(QString translationGoogleUrl MEMBER translationGoogleUrl)
    Q_PROPERTY(QString translationBaiduUrl MEMBER translationBaiduUrl)
public:
    std::optional<QString> authentication; // secret
    bool preferServerApi = true;
    std::optional<QString> lyricUrl;
    std::optional<QString> lyricConfirmUrl;
    std::optional<QString> coverUrl;
    bool requestAlbumCover = true;
    bool requestArtistImage = true;
    std::optional<QString> songDetailUrl;
    std::optional<QString> songDetailPathRegex;
    TranslationType translationType = TranslationType::none;
    std::optional<QString> translationAppId;
    std::optional<QString> translationAppKey; // secret
    // A first start translates into English, an older stored group into Chinese.
    TargetLanguage targetLanguage = TargetLanguage::enUs;
    // Where the two translators send their requests: the public web
    // endpoint, and the Baidu service's origin (its path is fixed).
    QString translationGoogleUrl =
        QStringLiteral("https://translate.googleapis.com/translate_a/single");
    // Not optional: a missing or null key leaves the default in place, so an older text without
    // the key still gets this one.
    QString translationBaiduUrl = QStringLiteral("https://fanyi-api.baidu.com");

    // Starts from the fresh defaults and changes the language alone. A text without targetLanguage
    // gives zhCn; one that holds the key, as every text saved by the codec does, keeps what it
    // says.
    static CustomApiSettings fieldMissing()
    {
        CustomApiSettings s;
        s.targetLanguage = TargetLanguage::zhCn;
        return s;
    }
    static const SettingsRules &codecRules();
    bool operator==(const CustomApiSettings &) const = default;
};

// Three optional values, each with none as its own state: none is written as null and read back as
// none, so it stays apart from an empty text or an empty list.
struct CustomContentSettings {
    Q_GADGET
    Q_PROPERTY(std::optional<QString> lyricEndingTips MEMBER lyricEndingTips)
    Q_PROPERTY(std::optional<QString> listEndingTips MEMBER listEndingTips)
    Q_PROPERTY(std::optional<QStringList> hitokotoForList MEMBER hitokotoForList)
public:
    std::optional<QString> lyricEndingTips;
    std::optional<QString> listEndingTips;
    std::optional<QStringList> hitokotoForList;
    bool operator==(const CustomContentSettings &) const = default;
};

// Appearance choices. The two optional colours use none for a fallback that the code using them
// has to supply; the codec stores none as null and does not fill the fallback in.
struct ThemeSettings {
    Q_GADGET
    Q_PROPERTY(Enums::ThemeType themeType MEMBER themeType)
    Q_PROPERTY(std::optional<QString> customBackground MEMBER customBackground)
    Q_PROPERTY(std::optional<double> customBackgroundBlur MEMBER customBackgroundBlur)
    Q_PROPERTY(bool showHomeSuggestion MEMBER showHomeSuggestion)
    Q_PROPERTY(Enums::HomeSuggestionType homeSuggestionType MEMBER homeSuggestionType)
    Q_PROPERTY(std::optional<qint64> primaryColor MEMBER primaryColor)
    Q_PROPERTY(bool ignoreEmptyLine MEMBER ignoreEmptyLine)
    Q_PROPERTY(std::optional<qint64> playingLyricColor MEMBER playingLyricColor)
    Q_PROPERTY(double playingLyricTextSize MEMBER playingLyricTextSize)
    Q_PROPERTY(Enums::MusicControllerStyle controllerStyle MEMBER controllerStyle)
    Q_PROPERTY(Enums::AlbumCoverStyle albumCoverStyle MEMBER albumCoverStyle)
    Q_PROPERTY(int musicControllerOffset MEMBER musicControllerOffset)
    Q_PROPERTY(bool powerSaveMode MEMBER powerSaveMode)
public:
    ThemeType themeType = ThemeType::defaultTheme;
    std::optional<QString> customBackground; // file path
    std::optional<double> customBackgroundBlur;
    bool showHomeSuggestion = false;
    HomeSuggestionType homeSuggestionType = HomeSuggestionType::song;
    // Held in 64 bits because an opaque colour overflows int: 0xFF013C6B is 4278271083. The
    // fallback is not stored, so none stays distinct from that same colour chosen by hand.
    std::optional<qint64> primaryColor; // ARGB; none: 0xFF013C6B
    bool ignoreEmptyLine = true;
    // ARGB; none: the theme's primary colour. A first start shows white, an
    // older stored group the primary colour.
    std::optional<qint64> playingLyricColor = 0xFFFFFFFF;
    double playingLyricTextSize = 16.0;
    MusicControllerStyle controllerStyle = MusicControllerStyle::color;
    AlbumCoverStyle albumCoverStyle = AlbumCoverStyle::circle;
    int musicControllerOffset = 0;
    bool powerSaveMode = true;

    // The reset lets none survive a save. The writer gives null, the reader skips null, and the
    // field keeps what this function set; starting from the fresh white instead, a stored none
    // would turn into 0xFFFFFFFF.
    static ThemeSettings fieldMissing()
    {
        ThemeSettings s;
        s.playingLyricColor.reset();
        return s;
    }
    bool operator==(const ThemeSettings &) const = default;
};

// One switch, on by default and also for a text without the key.
struct DisplaySettings {
    Q_GADGET
    Q_PROPERTY(bool autoWakeScreen MEMBER autoWakeScreen)
public:
    bool autoWakeScreen = true;
    bool operator==(const DisplaySettings &) const = default;
};

// Read at start and discarded; nothing writes it.
struct PermissionSettings {
    // An object without the key, or with null there, still reads; the field then stays false.
    Q_GADGET
    Q_PROPERTY(bool localNetwork MEMBER localNetwork)
public:
    bool localNetwork = false;
    bool operator==(const PermissionSettings &) const = default;
};

// The main window's size as last saved; none: 1000 x 600 at start.
struct WindowFrameSettings {
    // Saved sizes may be whole numbers: codecRules() accepts 1000 as well as 1000.0, though not
    // "1000" as text.
    Q_GADGET
    Q_PROPERTY(std::optional<double> width MEMBER width)
    Q_PROPERTY(std::optional<double> height MEMBER height)
public:
    // Width and height are independent, so one can be set while the other is none; check both
    // before use.
    std::optional<double> width;
    std::optional<double> height;

    static const SettingsRules &codecRules();
    bool operator==(const WindowFrameSettings &) const = default;
};
