/*
 * Backs one song's action menu: it turns the song, the server kind and the player state into
 * header values and tiles, and turns taps into actions. A tap reaches trigger, which checks that
 * the tile is still enabled and hands a coroutine to fireAndForget with the text for a failure.
 * Player, library and sleep timer events update the model's state where needed and signal QML to
 * read the getters again. The coroutines may resume after the menu is gone, so past their waits
 * they check for that or use no members.
 */
#include "songactionmenumodel.h"

#include "core/appruntime.h"
#include "core/enums.h"
#include "core/events.h"
#include "core/localization.h"
#include "core/logging.h"
#include "core/tasks.h"
#include "core/utils.h"
#include "playback/libraryitemupdatedevent.h"
#include "playback/playermanager.h"
#include "playback/sleeptimer.h"
#include "playback/songfavourites.h"
#include "songmenuactions.h"
#include "songpanels.h"
#include "ui/appstate/appnotifiers.h"
#include "ui/appstate/globalflags.h"
#include "ui/overlay/errortoast.h"
#include "ui/overlay/modaloverlaynotifier.h"
#include "ui/overlay/viewplaycontext.h"
#include "ui/player/sleeptimertexts.h"
#include "ui/settings/downloadsettingsdialogstate.h"
#include "ui/library/artistopening.h"
#include "ui/shell/router.h"
#include "ui/shell/routetable.h"

#include <QPointer>

using namespace Qt::StringLiterals;

namespace {

QVariantList tileList(const QList<SongActionTile> &tiles)
{
    QVariantList list;
    for (const SongActionTile &t : tiles)
        list << QVariantMap{{u"key"_s, t.key},
                            {u"label"_s, t.label},
                            {u"icon"_s, t.icon},
                            {u"enabled"_s, t.enabled}};
    return list;
}

// Stars or unstars one song. The id is taken by value because a coroutine's reference parameters
// can dangle once it suspends.
QCoro::Task<> starSong(PlayerManager *manager, bool star, QString id)
{
    const bool done = co_await setSongsStarred(*manager, star, QStringList(id), true, nullptr);
    Q_UNUSED(done);
}

QCoro::Task<> changeStar(PlayerManager *manager, bool star, QString id)
{
    co_await runWithErrorToast(starSong(manager, star, std::move(id)));
}

ModalOverlayNotifier *overlayOf(QQmlEngine *engine)
{
    return appNotifier<ModalOverlayNotifier>(engine);
}

} // namespace

// Fills in the running player and the configured server, then leaves the set-up to the other
// constructor.
SongActionMenuModel::SongActionMenuModel(QQmlEngine *engine, LibrarySong song, bool showRemove,
                                         QObject *parent)
    : SongActionMenuModel(engine, PlayerManager::instance(), std::move(song), showRemove,
                          configuredServerType(), parent)
{
}

// The manager is kept as a reference, so it must outlive the menu.
SongActionMenuModel::SongActionMenuModel(QQmlEngine *engine, PlayerManager &manager,
                                         LibrarySong song, bool showRemove,
                                         std::optional<MusicServerType> server, QObject *parent)
    : QObject(parent), m_engine(engine), m_manager(manager), m_song(std::move(song)),
      m_showRemove(showRemove), m_server(server)
{
    const auto isMenuSong = [this](const std::optional<QueueItem> &item) {
        return item && (*item)->id == m_song.id;
    };
    // Read once here because the signal connected below only reports what happens from now on.
    m_current = isMenuSong(manager.currentQueueItem());
    connect(&manager.events(), &PlayerEvents::audioInfo, this,
            [this, isMenuSong](const std::optional<QueueItem> &item) {
                const bool current = isMenuSong(item);
                // Without this check, each signal that leaves the answer unchanged would make QML
                // rebuild the tiles.
                if (current == m_current)
                    return;
                m_current = current;
                Q_EMIT tilesChanged();
            });
    m_itemUpdates = AppRuntime::eventBus().listen<LibraryItemUpdatedEvent>(
        this, [this](const LibraryItemUpdatedEvent &e) {
            // An event can bring one changed record or a list; the first match with the menu's
            // song is taken, and events about other songs change nothing.
            if (const auto *changed = std::get_if<LibrarySong>(&e.record);
                changed && changed->id == m_song.id) {
                setSong(*changed);
                return;
            }
            if (!e.songs)
                return;
            for (const LibrarySong &s : *e.songs)
                if (s.id == m_song.id) {
                    setSong(s);
                    return;
                }
        });
    // The tiles show the timer's clock, so they are read again on each timer event.
    m_sleepTimer = AppRuntime::eventBus().listen<SleepTimerEvent>(
        this, [this](const SleepTimerEvent &) { Q_EMIT tilesChanged(); });
}

QString SongActionMenuModel::infoLine() const
{
    return joinWithDash(m_song.artists.join(u'/'), m_song.album);
}

QVariantMap SongActionMenuModel::coverKey() const
{
    // Falls back to the song's own artists when the record names no album artists.
    const QStringList &names = m_song.albumArtists.isEmpty() ? m_song.artists : m_song.albumArtists;
    return {{u"type"_s, 0},
            {u"id"_s, m_song.albumId},
            {u"coverArtId"_s, m_song.coverArtId.value_or(QString())},
            {u"title"_s, m_song.album},
            {u"artistNames"_s, names.join(u'/')}};
}

double SongActionMenuModel::ratingStars() const
{
    return shownRatingStars(m_song.rating, songRatingScale(m_server));
}

// Builds the grid afresh on each call from the song, the player and the sleep timer. Nothing is
// cached, so code that changes one of these inputs has to emit tilesChanged, or QML keeps showing
// the old tiles.
QList<SongActionTile> SongActionMenuModel::tiles() const
{
    SongActionGridInput input;
    input.server = m_server;
    input.downloaded = isSongDownloaded(m_song);
    input.current = m_current;
    input.showRemove = m_showRemove;
    input.sleepClock = sleepTimerClock(m_manager.sleepTimer());
    input.chinese = isChineseLocale();
    return songActionGrid(input);
}

QVariantList SongActionMenuModel::actionTiles() const
{
    return tileList(tiles());
}

QVariantList SongActionMenuModel::navigationTiles() const
{
    // Depends on the language alone, not on the song, so the property needs no change signal.
    return tileList(songNavigationGrid(isChineseLocale()));
}

// Replaces the shown song; the callers have already matched the id. Both signals come after the
// assignment, since QML may read the getters during the emit.
void SongActionMenuModel::setSong(LibrarySong song)
{
    // A record read back from the server carries no local state; the song's
    // download is still there, so the tiles keep telling it.
    if (!song.localSong)
        song.localSong = m_song.localSong;
    if (!song.cachedFilePath)
        song.cachedFilePath = m_song.cachedFilePath;
    m_song = std::move(song);
    Q_EMIT songChanged();
    Q_EMIT tilesChanged();
}

void SongActionMenuModel::setRatingBusy(bool busy)
{
    if (busy == m_ratingBusy)
        return;
    m_ratingBusy = busy;
    Q_EMIT ratingBusyChanged();
}

// Asks for the opposite of the current state: a song with a starred value is unstarred. m_song is
// not touched here, so the shown state changes only once an updated record arrives through
// setSong.
void SongActionMenuModel::toggleStar()
{
    fireAndForget(changeStar(&m_manager, !m_song.starred.has_value(), m_song.id),
                  u"收藏歌曲失败："_s);
}

void SongActionMenuModel::rate(double stars)
{
    // One rating at a time: a second one would take the unconfirmed value as the one to go back
    // to. Servers without a rating scale are ignored.
    if (m_ratingBusy || !songRatingScale(m_server))
        return;
    fireAndForget(rateSongFromMenu(stars), u"评分失败："_s);
}

// Shows the new rating at once, then settles it with the result of updateSongRating. With 6 stored
// and 8 chosen, m_song.rating reads 8 during the request; a returned record with the same id
// replaces the song, otherwise the rating goes back to 6.
QCoro::Task<> SongActionMenuModel::rateSongFromMenu(double stars)
{
    const QPointer<SongActionMenuModel> alive(this);
    const int before = m_song.rating;
    const QString id = m_song.id;
    const int rating = ratingForStars(stars, songRatingScale(m_server));
    m_song.rating = rating;
    setRatingBusy(true);
    Q_EMIT songChanged();
    const std::optional<LibrarySong> fresh = co_await updateSongRating(id, rating);
    // The menu may have been destroyed during the wait; no member may be touched then.
    if (!alive)
        co_return;
    if (fresh && fresh->id == m_song.id) {
        setSong(*fresh);
    } else {
        m_song.rating = before;
        Q_EMIT songChanged();
    }
    setRatingBusy(false);
}

QCoro::Task<> SongActionMenuModel::playNext()
{
    // After the wait only locals are used, since the menu may be gone by then; the engine is
    // watched by a pointer of its own.
    const QPointer<QQmlEngine> engine(m_engine);
    const PlayNextOutcome outcome = co_await playNextFromMenu(
        m_manager, std::make_shared<ViewPlayContext>(engine.data()), m_song);
    ModalOverlayNotifier *overlay = overlayOf(engine.data());
    if (!overlay)
        co_return;
    // The outcome nothing closes the menu without the success message.
    if (outcome == PlayNextOutcome::nothing)
        co_await overlay->closeModalOverlay();
    else
        overlay->closeOverlayWithSuccessToast(pickText(u"操作成功"_s, u"Operation successful"_s));
}

// Clears the now-playing flag and closes the menu before opening a page. The location is taken by
// value so that it survives the wait, after which no member is used.
QCoro::Task<> SongActionMenuModel::closeThenPush(QString location)
{
    GlobalFlags::instance().setNowPlayingOpen(false);
    if (ModalOverlayNotifier *overlay = overlayOf(m_engine.data()))
        co_await overlay->closeModalOverlay();
    Router::instance().push(location);
}

// Keys that name no action are ignored. Each action is started, not awaited, so this may return
// before it finishes.
void SongActionMenuModel::trigger(const QString &key)
{
    const std::optional<SongAction> action = songActionFromKey(key);
    if (!action)
        return;
    // A tile drawn before the song became current is still not to be acted on.
    for (const SongActionTile &t : tiles())
        if (t.action == *action && !t.enabled)
            return;
    QQmlEngine *engine = m_engine.data();
    const QList<LibrarySong> songs{m_song};
    switch (*action) {
    case SongAction::playNext:
        fireAndForget(playNext(), u"添加到下一首播放失败："_s);
        break;
    case SongAction::add:
        fireAndForget(openAddToPlaylistSheet(engine, QStringList(m_song.id)),
                      u"打开添加到歌单失败："_s);
        break;
    case SongAction::remove:
        // The menu removes nothing itself; it only closes the overlay and hands over this value.
        if (ModalOverlayNotifier *overlay = overlayOf(engine))
            fireAndForget(overlay->closeModalOverlay(u"removeFromSongList"_s), u"关闭弹窗失败："_s);
        break;
    case SongAction::download:
        fireAndForget(showDownloadSettingsDialog(engine, songs), u"打开下载对话框失败："_s);
        break;
    case SongAction::deleteFiles:
        fireAndForget(openDeleteLocalFilesDialog(engine, songs), u"打开删除对话框失败："_s);
        break;
    case SongAction::timer:
        fireAndForget(openSleepTimerDialog(engine), u"打开定时停止失败："_s);
        break;
    case SongAction::speed:
        fireAndForget(openSpeedPanel(engine), u"打开播放速度失败："_s);
        break;
    case SongAction::artist:
        // The loading box takes the menu's place while the artist is found.
        fireAndForget(openArtistDetailOfSong(artistOpenView(engine), m_song.id),
                      u"打开歌手失败："_s);
        break;
    case SongAction::album: {
        // A song without a year counts as 1970, so its subtitle reads "year: 1970" in English.
        const QString year = QString::number(m_song.year.value_or(1970));
        const QString subtitle = pickText(u"年代: "_s, u"year: "_s) + year;
        const QVariantMap query = {{u"type"_s, songSourceTypeText(SongSourceType::album)},
                                   {u"id"_s, m_song.albumId},
                                   {u"pageTitle"_s, m_song.album},
                                   {u"pageSubTitle"_s, subtitle}};
        fireAndForget(closeThenPush(buildLocation(u"/songs"_s, query)), u"打开专辑失败："_s);
        break;
    }
    case SongAction::info:
        fireAndForget(closeThenPush(buildLocation(u"/song_info"_s, {{u"id"_s, m_song.id}})),
                      u"打开歌曲信息失败："_s);
        break;
    }
}
