/*
 * Holds the artist of the detail page and turns the record into the header, tab and menu values
 * the page reads. open() shows the record it is given at once, then loadArtistDetail() fills in
 * missing counts, checks the songs and starts the biography fetch. Ratings and favorites share
 * rateArtist(), which changes the server first and then takes over the record read back from it.
 * The loads run as coroutines on the shared m_artist, so after a wait they check that the model
 * still exists and still shows the same artist. Server access and navigation go through hooks that
 * apply to all models at once.
 */
#include "artistdetailmodel.h"

#include "core/appruntime.h"
#include "core/localization.h"
#include "core/logging.h"
#include "core/tasks.h"
#include "data/albumqueries.h"
#include "data/albumrecords.h"
#include "duplicaterules.h"
#include "playback/libraryitemupdatedevent.h"
#include "servers/musicserverapi.h"
#include "servers/musicserversettings.h"
#include "servers/serverconnectionstate.h"
#include "ui/components/coverimagestate.h"
#include "ui/library/artistopening.h"
#include "ui/nowplaying/artisthotsongs.h"
#include "ui/overlay/errortoast.h"
#include "ui/overlay/toastlist.h"
#include "ui/shell/router.h"
#include "ui/shell/routetable.h"

#include <QColor>
#include <QPointer>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// One value for the whole program, made at first use. While it is empty, the current server and
// its online state are used.
std::optional<ArtistDetailModel::ServerAccess> &serverAccessHook()
{
    static std::optional<ArtistDetailModel::ServerAccess> hook;
    return hook;
}

std::function<void(const QString &)> &navigatorHook()
{
    static std::function<void(const QString &)> hook;
    return hook;
}

void navigate(const QString &location)
{
    if (navigatorHook())
        navigatorHook()(location);
    else
        Router::instance().push(location);
}

// These servers rate out of ten while the page shows five stars: 3.5 stars are sent as 7, and a
// stored 7 is shown as 3.5.
bool tenPoint(MusicServerType server)
{
    return server == MusicServerType::jellyfin || server == MusicServerType::emby ||
           server == MusicServerType::plex;
}

QVariant colourValue(const std::optional<QRgb> &colour)
{
    // Without a colour the variant is invalid, which QML sees as undefined rather than as black.
    return colour ? QVariant(QColor::fromRgba(*colour)) : QVariant();
}

// An empty star means a rating; otherwise value is ignored and the artist is starred or unstarred.
// The parameters are taken by value, so the coroutine keeps the connection and the id alive while
// it waits.
QCoro::Task<> changeOnServer(std::shared_ptr<MusicServerApi> api, int value,
                             std::optional<bool> star, QString artistId)
{
    ItemIds ids;
    ids.artistId = artistId;
    if (!star)
        co_await api->setRating(value, ids);
    else if (*star)
        co_await api->star(ids);
    else
        co_await api->unstar(ids);
}

} // namespace

std::shared_ptr<MusicServerApi> artistDetailServerApi()
{
    return serverAccessHook() ? serverAccessHook()->api() : currentServerApi();
}

bool artistDetailServerOnline()
{
    return serverAccessHook() ? serverAccessHook()->online() : isOnline();
}

ArtistDetailModel::ArtistDetailModel(QObject *parent) : QObject(parent)
{
}

ArtistDetailModel::~ArtistDetailModel() = default;

void ArtistDetailModel::setServerAccess(std::optional<ServerAccess> access)
{
    // An empty value brings back the current server.
    serverAccessHook() = std::move(access);
}

void ArtistDetailModel::setNavigator(std::function<void(const QString &)> push)
{
    navigatorHook() = std::move(push);
}

void ArtistDetailModel::setRouteArgs(const QVariantMap &args)
{
    m_routeArgs = args;
    open(artistFromRouteQuery(args), artistColorsFromRouteQuery(args));
}

void ArtistDetailModel::open(LibraryArtist artist, PageColors colors)
{
    m_artist = std::move(artist);
    m_colors = colors;
    // Cleared before the signal, so the page sees the new artist as still loading. A load running
    // for the artist before is not stopped; it ends at its own id check.
    m_loaded = false;
    Q_EMIT changed();
    fireAndForget(loadArtistDetail(), u"加载歌手详情失败："_s);
}

QString ArtistDetailModel::queryIdOf(const QString &artistId, MusicServerType server)
{
    if (server != MusicServerType::audioStation)
        return artistId;
    // On Audio Station the part after the last blank is dropped: "abc def 12" becomes "abc def".
    // An id without a blank is used whole.
    const qsizetype blank = artistId.lastIndexOf(u' ');
    return blank < 0 ? artistId : artistId.left(blank);
}

QString ArtistDetailModel::queryId() const
{
    return queryIdOf(m_artist.id, currentServerType());
}

QVariantMap ArtistDetailModel::coverKey() const
{
    return coverKeyToMap(artistCoverKey(m_artist));
}

QString ArtistDetailModel::countsText() const
{
    // The expansion 1 and the size 200 only affect the picture's size and opacity, which this and
    // the next two getters do not use.
    return buildArtistHeader(m_artist, 1, 200, currentServerType()).counts;
}

double ArtistDetailModel::stars() const
{
    return buildArtistHeader(m_artist, 1, 200, currentServerType()).stars;
}

bool ArtistDetailModel::showRatingBar() const
{
    return buildArtistHeader(m_artist, 1, 200, currentServerType()).ratingBar;
}

bool ArtistDetailModel::halfStars() const
{
    return tenPoint(currentServerType());
}

QVariant ArtistDetailModel::backgroundColor() const
{
    return colourValue(m_colors.backgroundColor);
}

QVariant ArtistDetailModel::titleColor() const
{
    return colourValue(m_colors.titleColor);
}

QVariant ArtistDetailModel::primaryColor() const
{
    return colourValue(m_colors.primaryColor);
}

bool ArtistDetailModel::hasSimilarTab() const
{
    // With no server configured the tab shows, and stays empty.
    return currentServerType() != MusicServerType::audioStation;
}

QStringList ArtistDetailModel::tabTitles() const
{
    QStringList titles{pickText(u"专辑"_s, u"Albums"_s), pickText(u"歌曲"_s, u"Songs"_s)};
    // The title is left out under the same condition that hides the tab, so titles and tabs stay
    // in step.
    if (hasSimilarTab())
        titles << pickText(u"相似歌手"_s, u"Similar"_s);
    return titles;
}

QVariantList ArtistDetailModel::menuItems() const
{
    QVariantList items;
    for (const ArtistMenuItem &item :
         artistMenuItems(m_artist, m_hasDuplicates, m_hasUnorganized, currentServerType()))
        items << QVariantMap{{u"kind"_s, item.kind},
                             {u"title"_s, item.title},
                             {u"icon"_s, item.icon},
                             {u"enabled"_s, item.enabled},
                             {u"action"_s, item.action}};
    return items;
}

QCoro::Task<QList<LibrarySong>> ArtistDetailModel::loadArtistDetailSongs()
{
    return artistHotSongs(queryId(), m_artist.name, false);
}

QCoro::Task<> ArtistDetailModel::loadArtistDetail()
{
    QPointer<ArtistDetailModel> self(this);
    // Copied, because open() can put another artist into m_artist during the waits below.
    const QString id = m_artist.id;
    const QList<LibrarySong> songs = co_await loadArtistDetailSongs();
    if (!self || m_artist.id != id)
        co_return;
    // A count already in the record wins; only a missing or zero one is replaced by the number of
    // songs loaded.
    if (m_artist.songCount.value_or(0) == 0)
        m_artist.songCount = int(songs.size());
    if (m_artist.albumCount == 0) {
        // The whole id, on Audio Station too: the album rows keep it so.
        const qint64 albums = co_await countAlbumsOfArtist(id);
        if (!self || m_artist.id != id)
            co_return;
        m_artist.albumCount = int(albums);
    }
    // Not awaited, so a slow or failing server does not hold back the rest of the page. It starts
    // after the counts are set, as it later posts the whole record.
    fireAndForget(fetchArtistBiography(), u"获取歌手简介失败："_s);
    m_hasDuplicates = !findDuplicateGroups(songs).isEmpty();
    m_hasUnorganized = !findUnorganizedSongs(songs).isEmpty();
    m_loaded = true;
    Q_EMIT changed();
}

QCoro::Task<> ArtistDetailModel::fetchArtistBiography()
{
    // A biography of blanks alone counts as missing and is fetched again.
    if (m_artist.biography && !m_artist.biography->trimmed().isEmpty())
        co_return;
    const std::shared_ptr<MusicServerApi> api = artistDetailServerApi();
    if (!api || !artistDetailServerOnline())
        co_return;
    QPointer<ArtistDetailModel> self(this);
    const QString id = m_artist.id;
    const std::optional<Artist> info = co_await api->getArtist(id);
    // Drops the reply when the page has moved on to another artist or the server has no text, so
    // that an empty text is never saved. self comes first, as the next test reads a member.
    if (!self || m_artist.id != id || !info || !info->biography ||
        info->biography->trimmed().isEmpty())
        co_return;
    m_artist.biography = info->biography;
    // The id and the text are passed as parameters, not captured: captures live in the lambda
    // object, which is gone after this statement, while the coroutine may still be waiting.
    fireAndForget(
        [](QString artistId, QString text) -> QCoro::Task<> {
            co_await updateArtistBiography(artistId, text);
        }(id, *info->biography),
        u"保存歌手简介失败："_s);
    Q_EMIT changed();
    AppRuntime::eventBus().post(LibraryItemUpdatedEvent(m_artist));
}

QCoro::Task<> ArtistDetailModel::rateArtist(double rating, std::optional<bool> star,
                                            std::optional<QString> successText,
                                            std::optional<QString> failureText)
{
    const std::shared_ptr<MusicServerApi> api = artistDetailServerApi();
    // One change at a time: a second one is dropped without a message while the first is waiting
    // for the server.
    if (m_ratingBusy || !api)
        co_return;
    QPointer<ArtistDetailModel> self(this);
    const QString id = m_artist.id;
    // Kept for the way back, since the new rating is shown before the server has answered.
    const std::optional<int> before = m_artist.rating;
    m_ratingBusy = true;
    // The cast cuts off fractions: 3.5 becomes 7 on a ten-point server but 3 on the others.
    const int value = int(tenPoint(currentServerType()) ? rating * 2 : rating);
    // Only a rating is shown ahead of the answer; the heart changes once the server's record is
    // back.
    if (!star)
        m_artist.rating = value;
    Q_EMIT changed();
    try {
        std::optional<Artist> record;
        // If the change reports failure, or the server then returns no artist, record stays empty
        // and control falls through to the part that restores the old rating.
        if (co_await runWithErrorToast(changeOnServer(api, value, star, id)))
            record = co_await api->getArtist(id);
        if (!self)
            co_return;
        if (record) {
            fireAndForget(
                [](LibraryArtist row) -> QCoro::Task<> {
                    co_await saveLibraryArtist(row);
                }(libraryArtistFromArtist(*record)),
                u"保存歌手失败："_s);
            // Only these two fields are taken over, so the counts and the biography filled in by
            // the load stay in m_artist.
            m_artist.rating = record->rating;
            m_artist.starred = record->starred;
            if (successText)
                showSuccessToast(*successText);
            AppRuntime::eventBus().post(LibraryItemUpdatedEvent(m_artist));
            m_ratingBusy = false;
            Q_EMIT changed();
            co_return;
        }
    } catch (const std::exception &error) {
        // Not passed on: the code below still has to clear m_ratingBusy, or no later rating would
        // be accepted.
        logError(u"评分失败: "_s + QString::fromUtf8(error.what()));
    }
    if (!self)
        co_return;
    m_ratingBusy = false;
    // The stored row was not changed: show what it holds.
    m_artist.rating = before;
    Q_EMIT changed();
    if (failureText)
        showErrorToast(*failureText);
}

void ArtistDetailModel::rateStars(double value)
{
    if (m_ratingBusy)
        return;
    // No texts are passed, so a star rating shows no success message and adds no failure message
    // of its own.
    fireAndForget(rateArtist(value), u"评分失败："_s);
}

void ArtistDetailModel::triggerMenu(const QString &action)
{
    if (action == u"favorite"_s) {
        // The menu has no favorite entry on Audio Station, and the action is refused here as well.
        if (currentServerType() == MusicServerType::audioStation)
            return;
        // Read before rateArtist() starts, so that the wanted state and the message both follow
        // from the same old state.
        const bool wasStarred = starred();
        fireAndForget(
            rateArtist(0, !wasStarred,
                       wasStarred ? pickText(u"取消收藏成功"_s, u"Successfully removed"_s)
                                  : pickText(u"收藏成功"_s, u"Added to favorites successfully"_s),
                       pickText(u"操作失败"_s, u"Operation failed"_s)),
            u"收藏歌手失败："_s);
        return;
    }
    const bool duplicates = action == u"duplicates"_s;
    // Refuses an entry that is disabled and an action that is unknown. Past this point, whatever
    // is not "duplicates" is "unorganized", which the choice of page below relies on.
    if ((duplicates && !m_hasDuplicates) || (action == u"unorganized"_s && !m_hasUnorganized) ||
        (!duplicates && action != u"unorganized"_s))
        return;
    navigate(buildLocation(duplicates ? u"/duplicate_detection"_s : u"/unorganized_detail"_s,
                           libraryArtistToRouteParams(m_artist).toVariantMap()));
}

double ArtistDetailModel::headerBaseSize(double bodyWidth)
{
    // A fifth of the width, but at least 200: a body of 800 gives 200, one of 1500 gives 300.
    return std::max(200.0, bodyWidth / 5);
}

QList<ArtistMenuItem> artistMenuItems(const LibraryArtist &artist, bool hasDuplicates,
                                      bool hasUnorganized, MusicServerType server)
{
    QList<ArtistMenuItem> items;
    // The artist's name heads the menu as a disabled row without an action. The action words of
    // the rows below must match those triggerMenu() compares with.
    items.append({u"title"_s, artist.name, QString(), false, QString()});
    if (server != MusicServerType::audioStation) {
        const bool starred = artist.starred.has_value();
        items.append({u"entry"_s,
                      starred ? pickText(u"不喜欢了"_s, u"Remove from Favorites"_s)
                              : pickText(u"喜欢"_s, u"Add to Favorites"_s),
                      starred ? u"heart"_s : u"heartOutline"_s, true, u"favorite"_s});
    }
    // Both song checks are listed even when they have nothing to show; they are then only
    // disabled.
    items.append({u"entry"_s, pickText(u"重复歌曲检测"_s, u"Duplicate Song Detection"_s),
                  u"album"_s, hasDuplicates, u"duplicates"_s});
    items.append({u"entry"_s, pickText(u"未整理歌曲检测"_s, u"Unorganized Songs Detection"_s),
                  u"info"_s, hasUnorganized, u"unorganized"_s});
    return items;
}

ArtistHeader buildArtistHeader(const LibraryArtist &artist, double expansion, double baseSize,
                               MusicServerType server)
{
    ArtistHeader header;
    // Values outside 0 to 1 are cut off, so the picture neither exceeds its base size nor gets a
    // negative one. With a base of 300, an expansion of 0.5 gives a size of 150 and an opacity of
    // 0.5.
    const double e = std::clamp(expansion, 0.0, 1.0);
    header.pictureSize = baseSize * e;
    header.pictureOpacity = e;
    // Not the same set as tenPoint(): Plex rates out of ten and still has the bar.
    header.ratingBar = server != MusicServerType::jellyfin && server != MusicServerType::emby &&
                       server != MusicServerType::audioStation;
    header.halfStars = tenPoint(server);
    // Divides by a double to keep half stars: 7 on a ten-point server gives 3.5. An artist without
    // a rating has 0 stars.
    header.stars = artist.rating.value_or(0) / (tenPoint(server) ? 2.0 : 1.0);
    header.counts = QString::number(artist.albumCount) + u' ' + pickText(u"专辑"_s, u"Albums"_s) +
                    u" | "_s + QString::number(artist.songCount.value_or(0)) + u' ' +
                    pickText(u"歌曲"_s, u"Songs"_s);
    return header;
}
