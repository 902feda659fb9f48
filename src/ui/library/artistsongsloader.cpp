/*
 * Fills a song source model with one artist's songs and keeps it current through three event bus
 * subscriptions. Each load() starts a coroutine, and the generation counter the runs share lets
 * only the latest one write its songs and end the loading state. Changing the artist properties
 * loads nothing by itself, so they have to be set before load() is called.
 */
#include "artistsongsloader.h"

#include "core/appruntime.h"
#include "core/events.h"
#include "core/tasks.h"
#include "data/songplayedevent.h"
#include "playback/libraryitemupdatedevent.h"
#include "ui/nowplaying/artisthotsongs.h"

using namespace Qt::StringLiterals;

ArtistSongsLoader::ArtistSongsLoader(QObject *parent) : QObject(parent)
{
}

void ArtistSongsLoader::setSource(SongSourceModel *source)
{
    if (m_source == source)
        return;
    m_source = source;
    if (m_source)
        m_source->setType(SongSourceType::artistSong);
    Q_EMIT sourceChanged();
}

void ArtistSongsLoader::load()
{
    // The library listener calls load() again, so without this check each change would subscribe
    // once more.
    if (!m_libraryChanged.isActive()) {
        m_libraryChanged = AppRuntime::eventBus().listen<LibraryChangedEvent>(
            this, [this](const LibraryChangedEvent &) { load(); });
        m_itemUpdated = AppRuntime::eventBus().listen<LibraryItemUpdatedEvent>(
            this, [this](const LibraryItemUpdatedEvent &event) {
                if (const auto *song = std::get_if<LibrarySong>(&event.record); song && m_source)
                    m_source->replaceSong(*song);
            });
        m_songPlayed = AppRuntime::eventBus().listen<SongPlayedEvent>(
            this, [this](const SongPlayedEvent &event) {
                if (m_source)
                    m_source->replaceSong(event.song);
            });
    }
    fireAndForget(loadArtistSongs(), u"加载歌手歌曲失败："_s);
}

QCoro::Task<> ArtistSongsLoader::loadArtistSongs()
{
    // The loader can be destroyed during the wait below, so self is tested before a member is
    // touched after it.
    QPointer<ArtistSongsLoader> self(this);
    const quint64 generation = ++m_generation;
    m_loading = true;
    Q_EMIT loadingChanged();
    QList<LibrarySong> songs;
    try {
        songs = co_await artistHotSongs(m_queryId, m_artistName, false);
    } catch (...) {
        // A superseded run leaves the loading flag alone, because it now belongs to the newer run.
        if (self && generation == m_generation) {
            m_loading = false;
            Q_EMIT loadingChanged();
        }
        throw;
    }
    // A later load has taken over.
    if (!self || generation != m_generation)
        co_return;
    if (m_source) {
        m_source->setSourceId(m_artistId);
        m_source->setSongs(std::move(songs));
    }
    m_loading = false;
    Q_EMIT loadingChanged();
}
