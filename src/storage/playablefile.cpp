/*
 * Decides which file plays a song and how the song is asked for from the current server.
 * playableFilePath looks at the download, then at the audio cache, and falls back on the name that
 * the stream should fill. That fallback uses streamQuality, as streamUrlFor does, so the file name
 * and the requested stream follow the same settings and network type. Settings are read anew at
 * each call, so an answer can change between two calls.
 */
#include "playablefile.h"

#include "core/appruntime.h"
#include "core/appsettings.h"
#include "filenames.h"
#include "servers/musicserverapi.h"
#include "servers/serverauth.h"
#include "storagepaths.h"

#include <QDir>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace {

// The settings as they stand; the built-in defaults before they are loaded.
TransformSettings transformSettings()
{
    return AppSettings::isLoaded() ? AppSettings::transform() : TransformSettings();
}

bool isFile(const QString &path)
{
    return QFileInfo(path).isFile();
}

QString audioCacheFile(const QString &songId, const QString &extension)
{
    return QDir(StoragePaths::audioCacheDir()).filePath(cacheFileName(songId, extension));
}

} // namespace

PlayableItem PlayableItem::fromSong(const LibrarySong &song)
{
    PlayableItem item;
    item.id = song.id;
    item.suffix = song.suffix.value_or(u"mp3"_s);
    if (song.localSong)
        item.cachedFilePath = song.localSong->cachedFilePath;
    item.mediaSourceId = song.mediaSourceId;
    item.size = song.size;
    item.duration = song.duration;
    return item;
}

QString playableFilePath(const PlayableItem &item)
{
    // A stored path may outlive its file, so it counts only while the file exists.
    if (item.cachedFilePath) {
        const QString download = StoragePaths::downloadedFile(*item.cachedFilePath);
        if (isFile(download))
            return download;
    }
    // For a "flac" song with "mp3" as the transcode format, an existing flac cache file wins, then
    // an existing mp3 one. With neither, the flac name is returned if the song streams at its
    // original quality and the mp3 name otherwise.
    const QString own = audioCacheFile(item.id, item.suffix);
    if (isFile(own))
        return own;
    const QString format = enumName(transformSettings().transcodeFormats);
    if (item.suffix == format)
        return own;
    const QString transcoded = audioCacheFile(item.id, format);
    if (isFile(transcoded))
        return transcoded;
    return streamQuality(item, item.suffix) == AudioQuality::origin ? own : transcoded;
}

AudioQuality streamQuality(const PlayableItem &item, const QString &suffix)
{
    Q_UNUSED(item);
    // Decided before the settings are read: m4a streams as it is on either kind of network.
    if (suffix == u"m4a"_s)
        return AudioQuality::origin;
    const bool lossyUnsafe = suffix == u"ogg"_s || suffix == u"ape"_s || suffix == u"dsf"_s;
    const TransformSettings settings = transformSettings();
    const AudioQuality quality = AppRuntime::connectivity() == ConnectivityType::mobile
                                     ? settings.ngOnlineAudioQuality
                                     : settings.wifiOnlineAudioQuality;
    // Only the original quality is replaced for these suffixes: an "ape" song set to origin
    // streams at standard, while a lower setting passes unchanged.
    return quality == AudioQuality::origin && lossyUnsafe ? AudioQuality::standard : quality;
}

QString cacheFileExtension(const PlayableItem &item)
{
    // The file name only: a dot in a folder name must not put a path in a header.
    const QString name = QFileInfo(playableFilePath(item)).fileName();
    // "a.b.mp3" gives "mp3".
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot < 0 ? name : name.mid(dot + 1);
}

QString streamUrlFor(const PlayableItem &item)
{
    const std::shared_ptr<MusicServerApi> api = currentServerApi();
    if (!api)
        return QString();
    return api->getStreamUrl(item.id, transformSettings().transcodeFormats, item.mediaSourceId,
                             streamQuality(item, item.suffix));
}

HttpHeaders serverRequestHeaders(const PlayableItem &item)
{
    Q_UNUSED(item);
    const std::shared_ptr<MusicServerApi> api = currentServerApi();
    if (!api)
        return {};
    return authHeadersForApi(*api).value_or(HttpHeaders());
}
