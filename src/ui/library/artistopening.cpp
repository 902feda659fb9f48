/*
 * Opens the artist page by two ways that end alike: colours are taken from a picture, a location
 * is built from artist and colours, and the router gets it. Starting from a song, the artist is
 * looked up first, behind a loading box; starting from a list, the artist and perhaps its picture
 * file are already at hand. Both share one flag, so a single opening runs at a time across the
 * process. The window is reached through a view interface, whose engine-backed form is here.
 */
#include "artistopening.h"

#include "core/localization.h"
#include "core/logging.h"
#include "data/albumqueries.h"
#include "data/albumrecords.h"
#include "data/songqueries.h"
#include "data/songrecords.h"
#include "playback/playermanager.h"
#include "servers/musicserversettings.h"
#include "storage/coverloader.h"
#include "core/tasks.h"
#include "ui/appstate/appnotifiers.h"
#include "ui/appstate/globalflags.h"
#include "ui/overlay/modaloverlaynotifier.h"
#include "ui/shell/router.h"
#include "ui/shell/routetable.h"
#include "ui/theme/themecontroller.h"

#include <QQmlEngine>

using namespace Qt::StringLiterals;

namespace {

QString errorText(const std::exception &error)
{
    return QString::fromUtf8(error.what());
}

// The picture's colours, or the ones given when the picture fails.
QCoro::Task<PageColors> coloursOrPlain(std::shared_ptr<ArtistOpenView> view, Artist artist,
                                       PageColors colors, std::optional<QString> coverFile)
{
    // A picture that fails must not keep the page from opening, so its exceptions end here as a
    // warning and the colours passed in are returned.
    try {
        if (!coverFile) {
            const CoverFile cover = co_await view->loadCover(artistCoverKey(artist));
            coverFile = cover.file;
        }
        co_return co_await artistPageColors(colors, coverFile);
    } catch (const std::exception &error) {
        logWarning(u"获取歌手图片颜色失败："_s + errorText(error));
    }
    co_return colors;
}

// Each overlay call looks the notifier up anew and does nothing when there is none, while the
// theme, player and router are reached without the engine.
class EngineArtistOpenView : public ArtistOpenView {
public:
    explicit EngineArtistOpenView(QQmlEngine *engine) : m_engine(engine) {}

    bool isDark() const override { return ThemeController::instance().dark(); }
    std::optional<QString> currentSongId() const override
    {
        if (const std::optional<QueueItem> item = PlayerManager::instance().currentQueueItem())
            return (*item)->id;
        return std::nullopt;
    }
    void showLoadingOverlay() override
    {
        // Started but not awaited: the caller goes on with its lookup while the box is up.
        if (ModalOverlayNotifier *notifier = overlay())
            fireAndForget(discard(notifier->showLoadingOverlay()), u"显示加载框失败："_s);
    }
    QCoro::Task<> closeModalOverlay() override
    {
        if (ModalOverlayNotifier *notifier = overlay())
            co_await notifier->closeModalOverlay();
    }
    void closeOverlayWithErrorToast(const QString &text) override
    {
        if (ModalOverlayNotifier *notifier = overlay())
            notifier->closeOverlayWithErrorToast(text);
    }
    // The leading :: picks the free function; without it the method would call itself.
    QCoro::Task<CoverFile> loadCover(CoverKey key) override { return ::loadCover(key); }
    void push(const QString &location) override { Router::instance().push(location); }
    void setNowPlayingOpen(bool open) override { GlobalFlags::instance().setNowPlayingOpen(open); }

private:
    // Takes the task by value, so it lives in this coroutine's frame until it ends, and drops its
    // QVariant result.
    static QCoro::Task<> discard(QCoro::Task<QVariant> shown) { co_await std::move(shown); }
    ModalOverlayNotifier *overlay() const
    {
        return appNotifier<ModalOverlayNotifier>(m_engine.data());
    }

    // The view is shared with running coroutines and may outlive the engine; this pointer then
    // turns null instead of dangling.
    QPointer<QQmlEngine> m_engine;
};

bool g_opening = false;

// Clears the flag however the opening ends.
struct OpeningGuard {
    OpeningGuard() { g_opening = true; }
    ~OpeningGuard() { g_opening = false; }
    // A copy's destructor would clear the flag while the opening still runs.
    OpeningGuard(const OpeningGuard &) = delete;
    OpeningGuard &operator=(const OpeningGuard &) = delete;
};

} // namespace

PageColors pageColorsFromSwatches(PageColors colors, const CoverSwatches &swatches)
{
    // In order of preference. On a dark page, a picture with just a dark vibrant and a plain muted
    // swatch gets the dark vibrant as its background.
    const std::optional<QRgb> candidates[] = {
        colors.isDark ? swatches.darkMuted : swatches.lightMuted,
        colors.isDark ? swatches.darkVibrant : swatches.lightVibrant,
        swatches.muted,
        swatches.vibrant,
    };
    for (const std::optional<QRgb> &candidate : candidates) {
        if (!candidate)
            continue;
        colors.backgroundColor = *candidate;
        // Without a dominant swatch the background alone changes. The reverse holds too: a
        // dominant swatch is not used when all four candidates are missing.
        if (swatches.dominant) {
            colors.primaryColor = *swatches.dominant;
            colors.titleColor = titleTextColor(*swatches.dominant);
        }
        break;
    }
    return colors;
}

QCoro::Task<PageColors> artistPageColors(PageColors colors, std::optional<QString> coverFile)
{
    // An empty path counts as no file. Past this point a failing read throws to the caller, which
    // coloursOrPlain relies on for its warning.
    if (!coverFile || coverFile->isEmpty())
        co_return colors;
    const CoverSwatches swatches = co_await extractCoverSwatches(*coverFile);
    co_return pageColorsFromSwatches(colors, swatches);
}

QCoro::Task<std::optional<LibraryArtist>> findArtistByIdOrName(QString key)
{
    if (currentServerType() == MusicServerType::audioStation)
        co_return co_await getLibraryArtistByName(key);
    co_return co_await getLibraryArtistById(key);
}

QString artistDetailLocation(const LibraryArtist &artist, const PageColors &colors)
{
    QVariantMap query = libraryArtistToRouteParams(artist).toVariantMap();
    // Inserted last, so a colour replaces an artist parameter of the same key.
    query.insert(pageColorsToQuery(colors));
    return buildLocation(u"/artist_info"_s, query);
}

CoverKey artistCoverKey(const Artist &artist)
{
    CoverKey key;
    key.type = CoverType::artist;
    key.id = artist.id;
    key.coverArtId = artist.artistImageUrl;
    key.artistNames = artist.name;
    return key;
}

std::shared_ptr<ArtistOpenView> artistOpenView(QQmlEngine *engine)
{
    return std::make_shared<EngineArtistOpenView>(engine);
}

QCoro::Task<> openArtistDetailOfSong(std::shared_ptr<ArtistOpenView> view,
                                     std::optional<QString> songId)
{
    // Checked before the guard is made: a refused call that built one would clear the running
    // opening's flag on its way out.
    if (g_opening)
        co_return;
    const OpeningGuard guard;
    // Read before the first wait, so a theme change during the lookup does not alter the colours
    // asked for.
    const bool dark = view->isDark();
    if (!songId || songId->isEmpty())
        songId = view->currentSongId();
    if (!songId || songId->isEmpty()) {
        logWarning(u"当前歌曲不存在，禁止跳转歌手页面"_s);
        co_return;
    }
    const std::optional<LibrarySong> song = co_await getLibrarySongById(*songId);
    if (!song) {
        logWarning(u"找不到当前歌曲，禁止跳转歌手页面"_s);
        co_return;
    }
    const bool byName = currentServerType() == MusicServerType::audioStation;
    // Album artists come first, the song's own artists are the fallback: without an album artist
    // text, ids 3 and 8 give the key "3/8".
    const QString key = byName ? songAlbumArtistsText(*song).value_or(song->artists.join(u'/'))
                               : songAlbumArtistIdsText(*song).value_or(song->artistIds.join(u'/'));
    // Shown only once the song is found, so the returns above have no box to close. From here on
    // each way out has to close it.
    view->showLoadingOverlay();
    std::optional<LibraryArtist> artist;
    // A lookup that throws and one that finds nothing both leave the artist unset and end in the
    // same error toast.
    try {
        artist = co_await findArtistByIdOrName(key);
    } catch (const std::exception &error) {
        logError(u"查询歌手失败："_s + errorText(error));
    }
    if (!artist) {
        view->closeOverlayWithErrorToast(
            pickText(u"未查询到歌手信息"_s, u"Failed to get artist info"_s));
        co_return;
    }
    // The name goes into both the picture's key and the route, so it is filled in before either is
    // built.
    if (artist->name.isEmpty())
        artist->name = songAlbumArtistsText(*song).value_or(song->artists.join(u'/'));
    PageColors colors;
    colors.isDark = dark;
    colors = co_await coloursOrPlain(view, *artist, colors, std::nullopt);
    co_await view->closeModalOverlay();
    view->push(artistDetailLocation(*artist, colors));
    // Reached only on success; after a failed lookup the now playing view stays as it was.
    view->setNowPlayingOpen(false);
}

QCoro::Task<> openArtistFromList(std::shared_ptr<ArtistOpenView> view, LibraryArtist artist,
                                 std::optional<QString> coverFile)
{
    // A second tap while the first still reads its picture is dropped, so the page is not pushed
    // twice.
    if (g_opening)
        co_return;
    const OpeningGuard guard;
    PageColors colors;
    colors.isDark = view->isDark();
    // Without a loaded picture the page opens untinted: no lookup here.
    if (coverFile)
        colors = co_await coloursOrPlain(view, artist, colors, coverFile);
    view->push(artistDetailLocation(artist, colors));
}
