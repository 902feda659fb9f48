/*
 * Turns the lists held by HomeDataNotifier into the rows, links and play requests of the home
 * page. The list getters map the notifier's current data to variant maps on every read, and its
 * changed signal is passed on so that QML reads again. The view sends back a section name and an
 * index; albumsOf and playFrom resolve them against the same lists and the same song or album
 * mode, so an index has to come from the rows shown at that moment. A refresh only asks the
 * notifier for new data and tracks whether that is still running.
 */
#include "homesectionsmodel.h"

#include "core/appsettings.h"
#include "core/localization.h"
#include "core/tasks.h"
#include "playback/playcommands.h"
#include "ui/appstate/appnotifiers.h"
#include "ui/appstate/homedatanotifier.h"
#include "ui/components/coverimagestate.h"
#include "ui/library/songsource.h"
#include "ui/overlay/viewplaycontext.h"
#include "ui/shell/router.h"
#include "ui/shell/sidebarrules.h"

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {
constexpr int kSuggestionRows = 3;

QString artistsText(const QStringList &artists)
{
    return artists.join(u'/');
}

QVariantMap albumCard(const LibraryAlbum &album)
{
    const QString artists =
        artistsText(album.albumArtists.isEmpty() ? album.artists : album.albumArtists);
    CoverKey key;
    key.type = CoverType::album;
    key.id = album.id;
    key.coverArtId = album.coverArtId;
    key.title = album.title;
    key.artistNames = artists;
    return {
        {u"coverKey"_s, coverKeyToMap(key)}, {u"title"_s, album.title}, {u"subtitle"_s, artists}};
}

// A song is shown with an album cover: type, id and title are the album's, while the art id and
// the artists are the song's own.
CoverKey songAlbumCover(const LibrarySong &song)
{
    CoverKey key;
    key.type = CoverType::album;
    key.id = song.albumId;
    key.coverArtId = song.coverArtId;
    key.title = song.album;
    key.artistNames = artistsText(song.artists);
    return key;
}

QVariantMap songCard(const LibrarySong &song)
{
    return {{u"coverKey"_s, coverKeyToMap(songAlbumCover(song))},
            {u"title"_s, song.title},
            {u"subtitle"_s, artistsText(song.artists)}};
}

QVariantMap suggestionCell(const LibrarySong &song)
{
    // The explicit QString makes the map hold a finished string even where operator+ yields a
    // string builder expression instead of a QString.
    return {{u"coverKey"_s, coverKeyToMap(songAlbumCover(song))},
            {u"title"_s, song.title},
            {u"subtitle"_s, QString(artistsText(song.artists) + u" - "_s + song.album)}};
}

template <typename T, typename F>
QVariantList rows(const QList<T> &items, F make, qsizetype max = -1)
{
    QVariantList out;
    const qsizetype n = max < 0 ? items.size() : std::min(items.size(), max);
    out.reserve(n);
    for (qsizetype i = 0; i < n; ++i)
        out.append(make(items[i]));
    return out;
}
} // namespace

int suggestionGridColumns(double width)
{
    // Written as a negation so that NaN is caught here together with zero and negative widths.
    if (!(width > 0))
        return 1;
    // One column per full 300 units of width, held between 1 and 3: 250 gives 0 and is raised to
    // 1, 650 gives 2, 1200 gives 4 and is cut to 3.
    return std::clamp(int(std::floor(width / 300.0)), 1, 3);
}

SongListPageArgs suggestionRouteArgs(const std::optional<QString> &todayText,
                                     const std::optional<QString> &dailyKey, bool chinese)
{
    // The four values go in by position: source type, title, descriptive text and id. A missing
    // day text or key becomes an empty string.
    return {songSourceTypeText(SongSourceType::suggest), chinese ? u"每日推荐"_s : u"Suggestions"_s,
            todayText.value_or(QString()), dailyKey.value_or(QString())};
}

SongListPageArgs albumRouteArgs(const LibraryAlbum &album, bool chinese)
{
    return {songSourceTypeText(SongSourceType::album), album.title,
            (chinese ? u"年代: "_s : u"year: "_s) + QString::number(album.year), album.id};
}

HomeSectionsModel::HomeSectionsModel(QObject *parent) : QObject(parent)
{
}

void HomeSectionsModel::componentComplete()
{
    if (!m_notifier)
        setNotifier(appNotifier<HomeDataNotifier>(this));
}

void HomeSectionsModel::setNotifier(HomeDataNotifier *notifier)
{
    if (m_notifier == notifier)
        return;
    if (m_notifier)
        disconnect(m_notifier, nullptr, this, nullptr);
    m_notifier = notifier;
    if (m_notifier)
        connect(m_notifier, &HomeDataNotifier::changed, this, &HomeSectionsModel::changed);
    Q_EMIT changed();
}

void HomeSectionsModel::setAvailableWidth(double width)
{
    if (qFuzzyCompare(width, m_width))
        return;
    // Columns are counted before and after the width is stored, so the rows are rebuilt only when
    // the grid gains or loses a column, not at every step of a resize.
    const int before = suggestionColumns();
    m_width = width;
    Q_EMIT availableWidthChanged();
    if (before != suggestionColumns())
        Q_EMIT changed();
}

void HomeSectionsModel::setRefreshable(bool refreshable)
{
    if (m_refreshable == refreshable)
        return;
    m_refreshable = refreshable;
    Q_EMIT refreshableChanged();
}

bool HomeSectionsModel::songMode() const
{
    // Until the settings are loaded, song mode applies and theme() is not read.
    return !AppSettings::isLoaded() ||
           AppSettings::theme().homeSuggestionType == HomeSuggestionType::song;
}

QVariantList HomeSectionsModel::recentAlbums() const
{
    return m_notifier ? rows(sectionList(m_notifier->recentAlbums), albumCard) : QVariantList();
}

bool HomeSectionsModel::recentAlbumsLoaded() const
{
    return m_notifier && m_notifier->recentAlbums.has_value();
}

QVariantList HomeSectionsModel::suggestions() const
{
    if (!m_notifier)
        return {};
    // The cap fills whole grid rows: two columns allow 2 * 3 = 6 songs. A shorter list is shown as
    // it is.
    return rows(sectionList(m_notifier->suggestedSongs), suggestionCell,
                qsizetype(suggestionColumns()) * kSuggestionRows);
}

QVariantList HomeSectionsModel::recentlyPlayed() const
{
    if (!m_notifier)
        return {};
    return songMode() ? rows(sectionList(m_notifier->recentlyPlayedSongs), songCard)
                      : rows(sectionList(m_notifier->recentlyPlayedAlbums), albumCard);
}

QVariantList HomeSectionsModel::mostPlayed() const
{
    if (!m_notifier)
        return {};
    return songMode() ? rows(sectionList(m_notifier->mostPlayedSongs), songCard)
                      : rows(sectionList(m_notifier->mostPlayedAlbums), albumCard);
}

QVariantList HomeSectionsModel::randomAlbums() const
{
    return m_notifier ? rows(sectionList(m_notifier->randomAlbums), albumCard) : QVariantList();
}

// Callers get a pointer to a list they do not own and should use it at once, since a refresh may
// replace the content.
const QList<LibraryAlbum> *HomeSectionsModel::albumsOf(const QString &section) const
{
    if (!m_notifier)
        return nullptr;
    if (section == u"recentAlbums")
        return &sectionList(m_notifier->recentAlbums);
    if (section == u"randomAlbums")
        return &sectionList(m_notifier->randomAlbums);
    // The two sections above hold albums in both modes. The two below show songs in song mode,
    // where an index means a song, so no album list is given.
    if (songMode())
        return nullptr;
    if (section == u"recentlyPlayed")
        return &sectionList(m_notifier->recentlyPlayedAlbums);
    if (section == u"mostPlayed")
        return &sectionList(m_notifier->mostPlayedAlbums);
    return nullptr;
}

QString HomeSectionsModel::albumLocation(const QString &section, int index) const
{
    const QList<LibraryAlbum> *albums = albumsOf(section);
    if (!albums || index < 0 || index >= albums->size())
        return {};
    return songListPageLocation(albumRouteArgs(albums->at(index), isChineseLocale()));
}

void HomeSectionsModel::openAlbum(const QString &section, int index)
{
    const QString location = albumLocation(section, index);
    // Goes, not pushes: the album's page stands directly on the home page.
    if (!location.isEmpty())
        Router::instance().go(location);
}

void HomeSectionsModel::openSuggestions()
{
    if (!m_notifier)
        return;
    Router::instance().go(songListPageLocation(
        suggestionRouteArgs(m_notifier->todayText, m_notifier->dailyKey, isChineseLocale())));
}

void HomeSectionsModel::openSearch()
{
    Router::instance().go(u"/search/"_s);
}

void HomeSectionsModel::playFrom(const QString &section, int index)
{
    if (!m_notifier || index < 0)
        return;
    SongListPlay play;
    std::optional<QString> id;
    if (section == u"suggestions") {
        play.type = SongSourceType::suggest;
        id = m_notifier->dailyKey;
        // The whole list is handed over for playing, not just the rows shown. The grid shows its
        // first entries in the same order, so the index fits both.
        play.songs = sectionList(m_notifier->suggestedSongs);
        play.pageArgs =
            suggestionRouteArgs(m_notifier->todayText, m_notifier->dailyKey, isChineseLocale());
    } else if (section == u"recentlyPlayed" && songMode()) {
        play.type = SongSourceType::recentlyPlayed;
        play.songs = sectionList(m_notifier->recentlyPlayedSongs);
    } else if (section == u"mostPlayed" && songMode()) {
        play.type = SongSourceType::oftenPlayed;
        play.songs = sectionList(m_notifier->mostPlayedSongs);
    } else {
        return;
    }
    if (index >= play.songs.size())
        return;
    play.key = songSourceKey(play.type, id);
    fireAndForget(playSongList(std::move(play), viewPlayContext(this), index), u"播放歌曲失败："_s);
}

void HomeSectionsModel::refresh()
{
    if (!m_refreshable || !m_notifier || m_refreshing)
        return;
    m_refreshing = true;
    Q_EMIT refreshingChanged();
    QPointer<HomeSectionsModel> self(this);
    // The guards are parameters, not captures: parameters are copied into the coroutine frame,
    // while the lambda object is gone when refresh() returns and its captures would go with it.
    auto finish = [](QPointer<HomeSectionsModel> model,
                     QPointer<HomeDataNotifier> notifier) -> QCoro::Task<> {
        try {
            if (notifier)
                co_await notifier->refreshWithNewKey();
        } catch (...) {
            // The flag is cleared here too, or one failed refresh would block all later ones; the
            // rethrow hands the failure to fireAndForget.
            if (model) {
                model->m_refreshing = false;
                Q_EMIT model->refreshingChanged();
            }
            throw;
        }
        if (model) {
            model->m_refreshing = false;
            Q_EMIT model->refreshingChanged();
        }
    };
    fireAndForget(finish(self, m_notifier), u"刷新首页失败："_s);
}
