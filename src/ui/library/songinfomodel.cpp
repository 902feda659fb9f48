/*
 * Loads one library song for the details page, turns it into grouped rows and acts on taps and
 * toolbar actions. QML sets the id and overlay first; componentComplete then runs loadSongInfo,
 * which shows the song and may look up lyrics for it. refreshSongInfo fetches the song from the
 * server, stores it and goes through loadSongInfo again, so the page shows what the library holds.
 * m_song is replaced through showSong, whose changed signal makes QML read the rows again.
 * Suspended work may outlive the model, so a QPointer is tested before members are used again.
 */
#include "songinfomodel.h"

#include "core/appruntime.h"
#include "core/appsettings.h"
#include "core/localization.h"
#include "core/logging.h"
#include "core/masking.h"
#include "core/tasks.h"
#include "core/utils.h"
#include "data/localsongqueries.h"
#include "data/songqueries.h"
#include "data/songrecords.h"
#include "lyrics/lyriclookup.h"
#include "playback/libraryitemupdatedevent.h"
#include "servers/musicserverapi.h"
#include "servers/musicserversettings.h"
#include "servers/serverconnectionstate.h"
#include "songinforules.h"
#include "storage/coverloader.h"
#include "ui/library/artistopening.h"
#include "ui/library/songlistpageargs.h"
#include "ui/lyrics/lyricsinfopagemodel.h"
#include "ui/overlay/errortoast.h"
#include "ui/overlay/modaloverlaynotifier.h"
#include "ui/shell/linkopener.h"
#include "ui/shell/router.h"

using namespace Qt::StringLiterals;

namespace {

// One slot shared by setServerAccess and the three helpers below, created on first use. While it
// is empty they ask the real server state; once filled, its three functions are called untested,
// so each must be set.
std::optional<SongInfoModel::ServerAccess> &serverAccessHook()
{
    static std::optional<SongInfoModel::ServerAccess> access;
    return access;
}

std::shared_ptr<MusicServerApi> serverApi()
{
    return serverAccessHook() ? serverAccessHook()->api() : currentServerApi();
}

bool serverOnline()
{
    return serverAccessHook() ? serverAccessHook()->online() : isOnline();
}

std::optional<MusicServerType> serverType()
{
    if (serverAccessHook())
        return serverAccessHook()->type();
    if (!AppSettings::isLoaded() || !currentServerApi())
        return std::nullopt;
    return currentServerType();
}

QString unknownText()
{
    return pickText(u"未知"_s, u"Unknown"_s);
}

QString noDataText()
{
    return pickText(u"无数据"_s, u"No Data"_s);
}

QString timeText(const std::optional<QDateTime> &time)
{
    return time ? time->toLocalTime().toString(u"yyyy-MM-dd HH:mm:ss"_s) : unknownText();
}

QVariantMap row(const QString &key, const QString &title, const QString &value,
                const QString &icon = {}, bool tappable = false)
{
    return {{u"key"_s, key},
            {u"title"_s, title},
            {u"value"_s, value},
            {u"icon"_s, icon},
            {u"tappable"_s, tappable}};
}

QVariantMap section(const QString &key, const QString &title, const QVariantList &rows)
{
    return {{u"key"_s, key}, {u"title"_s, title}, {u"rows"_s, rows}};
}

QCoro::Task<> discardShown(QCoro::Task<QVariant> shown)
{
    co_await std::move(shown);
}

} // namespace

void SongInfoModel::setServerAccess(std::optional<ServerAccess> access)
{
    serverAccessHook() = std::move(access);
}

SongInfoModel::SongInfoModel(QObject *parent) : QObject(parent)
{
}

void SongInfoModel::setSongId(const QString &id)
{
    // The flag, not m_songId, marks the first call: an empty id also uses it up and leaves the
    // model without a song, so a later "7" is ignored.
    if (m_idSet)
        return;
    m_idSet = true;
    m_songId = id.isEmpty() ? std::nullopt : std::optional(id);
    Q_EMIT songIdChanged();
}

void SongInfoModel::setOverlay(ModalOverlayNotifier *overlay)
{
    if (overlay == m_overlay)
        return;
    m_overlay = overlay;
    Q_EMIT songIdChanged();
}

// QML calls this once the properties written in the markup are set, so songId and overlay are in
// place before the first read.
void SongInfoModel::componentComplete()
{
    QPointer<SongInfoModel> self(this);
    // The lambda captures nothing and takes the guard as a parameter: parameters are copied into
    // the coroutine's frame, while captures would die with the lambda object if the load outlasts
    // this function.
    auto first = [](QPointer<SongInfoModel> model) -> QCoro::Task<> {
        co_await model->loadSongInfo();
        if (model)
            Q_EMIT model->loaded();
    };
    fireAndForget(first(self), u"读取歌曲详情失败："_s);
}

void SongInfoModel::showSong(std::optional<LibrarySong> song)
{
    m_song = std::move(song);
    Q_EMIT changed();
}

// Also the guard of openSongDetailLink, which reads m_song and the settings without further tests
// once this returns true. Both a file path and a configured detail address are needed.
bool SongInfoModel::showInfoAction() const
{
    if (!m_song || isBlank(m_song->path) || !AppSettings::isLoaded())
        return false;
    return !isBlank(AppSettings::customApi().songDetailUrl);
}

std::optional<QString> SongInfoModel::lyricText() const
{
    if (!m_song)
        return std::nullopt;
    if (m_song->localSong && m_song->localSong->savedLyrics)
        return m_song->localSong->savedLyrics;
    return m_song->lyric;
}

// Built anew on each read. An empty song stands in when there is none, so the rows below can read
// s without testing for it.
QVariantList SongInfoModel::sections() const
{
    const LibrarySong none;
    const LibrarySong &s = m_song ? *m_song : none;
    const QString artists = s.artists.join(u'/');
    // Falls back to the joined artists, so artists A and B with no album artist read "A/B".
    // Without a song the text stays empty.
    const QString albumArtists = m_song ? songAlbumArtistsText(s).value_or(artists) : QString();

    // The keys are the ones tapRow compares. The title, album, albumArtist and lyrics rows are
    // marked tappable and have a branch there; the artist row has an icon but no action.
    QVariantList basic = {
        row(u"title"_s, pickText(u"标题"_s, u"Title"_s), s.title, u"\u270E"_s, true),
        row(u"album"_s, pickText(u"专辑"_s, u"Album"_s), s.album, u"\u25CE"_s, true),
        row(u"albumArtist"_s, pickText(u"专辑艺术家"_s, u"Album Artist"_s), albumArtists,
            u"\u263A"_s, true),
        row(u"artist"_s, pickText(u"歌手"_s, u"Artist"_s), artists, u"\u266A"_s),
        row(u"lyrics"_s, pickText(u"歌词"_s, u"Lyrics"_s),
            isBlank(lyricText()) ? noDataText() : pickText(u"查看歌词"_s, u"View Lyrics"_s),
            u"\u2261"_s, true),
        row(u"year"_s, pickText(u"年代"_s, u"Year"_s),
            s.year ? QString::number(*s.year) : unknownText()),
        row(u"discNumber"_s, pickText(u"碟号"_s, u"Disc Number"_s),
            s.discNumber ? QString::number(*s.discNumber) : noDataText()),
        row(u"track"_s, pickText(u"音轨号"_s, u"Track Number"_s),
            s.track ? QString::number(*s.track) : noDataText()),
    };

    QVariantList extended;
    extended.append(
        row(u"path"_s, pickText(u"文件路径"_s, u"File Path"_s), s.path.value_or(unknownText())));
    if (s.localSong && s.localSong->cachedFilePath)
        extended.append(row(u"downloadLocation"_s, pickText(u"下载位置"_s, u"Download Location"_s),
                            *s.localSong->cachedFilePath));
    extended.append(
        row(u"size"_s, pickText(u"文件大小"_s, u"File Size"_s), formatFileSize(double(s.size), 2)));
    extended.append(row(u"suffix"_s, pickText(u"文件格式"_s, u"File Format"_s),
                        s.suffix.value_or(unknownText())));
    extended.append(
        row(u"duration"_s, pickText(u"时长"_s, u"Duration"_s), songDurationText(s.duration)));
    extended.append(row(u"bitRate"_s, pickText(u"比特率"_s, u"Bit Rate"_s),
                        QString::number(s.bitRate) + u" kbps"_s));
    extended.append(row(u"playCount"_s, pickText(u"播放次数"_s, u"Play Count"_s),
                        QString::number(s.playCount)));
    extended.append(row(u"lastPlayTime"_s, pickText(u"上次播放时间"_s, u"Last Played Time"_s),
                        timeText(s.lastPlayTime)));
    extended.append(
        row(u"createTime"_s, pickText(u"创建时间"_s, u"Creation Time"_s), timeText(s.createTime)));

    QVariantList all = {section(u"basic"_s, pickText(u"基础"_s, u"Basic"_s), basic),
                        section(u"extended"_s, pickText(u"扩展"_s, u"Extended"_s), extended)};
    // An empty server type equals neither of the accepted kinds, so without a server the group is
    // missing. Gains carry a unit and peaks do not: 0 reads "0.0 db" as a gain and "0.0" as a
    // peak.
    if (serverShowsReplayGain(serverType())) {
        const QVariantList gain = {
            row(u"albumGain"_s, pickText(u"专辑回放增益"_s, u"Album Replay Gain"_s),
                replayGainNumberText(s.albumGain) + u" db"_s),
            row(u"albumPeak"_s, pickText(u"专辑峰值振幅"_s, u"Album Peak Amplitude"_s),
                replayGainNumberText(s.albumPeak)),
            row(u"trackGain"_s, pickText(u"音轨回放增益"_s, u"Track Replay Gain"_s),
                replayGainNumberText(s.trackGain) + u" db"_s),
            row(u"trackPeak"_s, pickText(u"音轨峰值振幅"_s, u"Track Peak Amplitude"_s),
                replayGainNumberText(s.trackPeak)),
        };
        all.append(section(u"replayGain"_s, pickText(u"回放增益"_s, u"Replay Gain"_s), gain));
    }
    return all;
}

// Shows a song without a lyric twice: at once as stored, then again after the lookup, so a slow
// lookup does not hold back the page. self is tested after each await.
QCoro::Task<> SongInfoModel::loadSongInfo()
{
    if (!m_songId)
        co_return;
    QPointer<SongInfoModel> self(this);
    const QString id = *m_songId;
    std::optional<LibrarySong> song = co_await getLibrarySongById(id);
    if (!self)
        co_return;
    if (!song || !isBlank(song->lyric)) {
        showSong(std::move(song));
        co_return;
    }
    showSong(song);
    // A lookup that fails finds nothing: the page shows what it has.
    QList<LyricsInfo> lyrics;
    try {
        lyrics = (co_await searchLyrics(*song)).second;
    } catch (const std::exception &error) {
        logWarning(u"查找歌词失败："_s + maskSecrets(QString::fromUtf8(error.what())));
    }
    if (!self)
        co_return;
    // Lyrics the user saved are theirs: a found one never replaces them.
    const bool savedBlank = !song->localSong || isBlank(song->localSong->savedLyrics);
    if (!lyrics.isEmpty() && !isBlank(lyrics.first().lyric) && savedBlank) {
        // Starts from the stored local row when there is one, so its other fields survive;
        // otherwise a new row is made for this id. Only savedLyrics is changed.
        LocalSong local = song->localSong.value_or(LocalSong(song->id));
        local.savedLyrics = lyrics.first().lyric;
        co_await saveLocalSong(local);
        if (!self)
            co_return;
        song->localSong = local;
    }
    showSong(std::move(song));
}

// With a server online this fetches, stores, then reloads; offline it goes straight to the reload,
// the cover and the event. A failed or empty answer returns early and leaves the shown song and
// the library as they were. m_busy drops a second refresh while a request is running.
QCoro::Task<> SongInfoModel::refreshSongInfo()
{
    if (!m_songId || m_busy)
        co_return;
    QPointer<SongInfoModel> self(this);
    // Held in a local guard so the loading box can still be closed when the model is gone by the
    // time the answer comes. That is why the overlay is used before self is tested below.
    QPointer<ModalOverlayNotifier> overlay = m_overlay;
    const QString id = *m_songId;
    // The shared pointer keeps this server object alive through the request, even if another
    // server becomes current meanwhile.
    const std::shared_ptr<MusicServerApi> api = serverApi();
    if (api && serverOnline()) {
        m_busy = true;
        if (overlay)
            fireAndForget(discardShown(overlay->showLoadingOverlay()), u"显示加载框失败："_s);
        std::optional<Song> fresh;
        try {
            fresh = co_await api->getSong(id);
        } catch (...) {
            if (self)
                self->m_busy = false;
            const QString text = errorToastText(std::current_exception());
            logError(u"刷新歌曲失败："_s + maskSecrets(text));
            if (overlay)
                overlay->closeOverlayWithErrorToast(text);
            co_return;
        }
        if (overlay)
            co_await overlay->closeModalOverlay();
        if (!self)
            co_return;
        m_busy = false;
        if (!fresh) {
            if (overlay)
                overlay->closeOverlayWithErrorToast(pickText(u"查询失败"_s, u"Not Found"_s));
            co_return;
        }
        // The stored row keeps its sync and folder, which the server's record
        // does not know.
        const std::optional<LibrarySong> stored = co_await getLibrarySongById(id);
        if (stored)
            co_await saveRefreshedSong(*stored, *fresh);
        else
            co_await saveLibrarySong(LibrarySong(*fresh));
        if (!self)
            co_return;
    }
    co_await loadSongInfo();
    if (!self || !m_song)
        co_return;
    // A copy, because m_song may be replaced while loadCover is suspended. After that await only
    // this copy is used, so self needs no further test.
    const LibrarySong song = *m_song;
    CoverKey key;
    key.type = CoverType::album;
    key.id = song.albumId;
    key.coverArtId = song.coverArtId;
    key.title = song.album;
    key.artistNames = song.artists.join(u'/');
    co_await loadCover(key, true);
    AppRuntime::eventBus().post(LibraryItemUpdatedEvent(song));
}

void SongInfoModel::refresh()
{
    fireAndForget(refreshSongInfo(), u"刷新歌曲失败："_s);
}

void SongInfoModel::tapRow(const QString &key)
{
    if (!m_song)
        return;
    if (key == u"title"_s) {
        if (m_overlay)
            m_overlay->copyTextWithToast(m_song->title);
    } else if (key == u"album"_s) {
        openSongAlbum();
    } else if (key == u"albumArtist"_s) {
        fireAndForget(openSongAlbumArtist(), u"打开歌手失败："_s);
    } else if (key == u"lyrics"_s) {
        openSongLyrics();
    }
}

void SongInfoModel::openSongAlbum()
{
    if (!m_song)
        return;
    const QString year = QString::number(m_song->year.value_or(1970));
    Router::instance().push(songListPageLocation(
        {u"album"_s, m_song->album, pickText(u"年代: "_s, u"year: "_s) + year, m_song->albumId}));
}

QCoro::Task<> SongInfoModel::openSongAlbumArtist()
{
    if (!m_song)
        co_return;
    QPointer<SongInfoModel> self(this);
    QPointer<ModalOverlayNotifier> overlay = m_overlay;
    const LibrarySong song = *m_song;
    if (overlay)
        fireAndForget(discardShown(overlay->showLoadingOverlay()), u"显示加载框失败："_s);
    // The search text is the album artist ids if the song has them, else its artist ids joined:
    // ids 3 and 8 give "3/8".
    const QString key = songAlbumArtistIdsText(song).value_or(song.artistIds.join(u'/'));
    std::optional<LibraryArtist> artist = co_await findArtistByIdOrName(key);
    if (overlay)
        co_await overlay->closeModalOverlay();
    if (!artist) {
        if (overlay)
            overlay->closeOverlayWithErrorToast(pickText(u"查询失败"_s, u"Not Found"_s));
        co_return;
    }
    if (artist->name.isEmpty())
        artist->name = song.artists.join(u'/');
    Router::instance().push(artistDetailLocation(*artist, PageColors()));
}

void SongInfoModel::openSongLyrics()
{
    if (!m_song || isBlank(lyricText()))
        return;
    Router::instance().push(lyricsInfoLocation(m_song->id));
}

void SongInfoModel::openSongDetailLink()
{
    if (!showInfoAction())
        return;
    const CustomApiSettings &api = AppSettings::customApi();
    // The path goes in encoded: "/m/a b.mp3" becomes "path=%2Fm%2Fa+b.mp3", joined with "&" if the
    // address already holds a "?". An address that is not http or https gives an empty URL, which
    // is logged and not opened.
    const QUrl url =
        songDetailUrl(api.songDetailUrl.value_or(QString()), m_song->path.value_or(QString()),
                      api.songDetailPathRegex.value_or(QString()));
    if (url.isEmpty()) {
        logError(u"链接跳转失败：不支持的链接 "_s +
                 maskSecrets(api.songDetailUrl.value_or(QString())));
        return;
    }
    logInfo(u"跳转链接："_s + maskSecrets(url));
    if (!openSystemUrl(url))
        logError(u"链接跳转失败：系统未能打开 "_s + maskSecrets(url));
}
