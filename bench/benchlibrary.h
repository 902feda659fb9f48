#pragma once

#include "data/entities.h"

#include <QCoroTask>
#include <QEventLoop>
#include <QList>
#include <QRandomGenerator>

#include <exception>
#include <optional>

// A generated library of the size of a large personal one, for the benches:
// songs with Chinese and English titles, albums, artists and playlists.
namespace BenchLibrary {

constexpr int kSongs = 100'000;
constexpr int kAlbums = 8'000;
constexpr int kArtists = 3'000;
constexpr int kPlaylists = 200;
constexpr int kEntriesPerPlaylist = 500;

QList<LibrarySong> makeSongs(QRandomGenerator &random, int count = kSongs);
QList<LibraryAlbum> makeAlbums(QRandomGenerator &random);
QList<LibraryArtist> makeArtists();
// Saves the albums, the artists and the playlists (entries drawn from `songs`)
// into the process's library database.
void saveAlbumsArtistsAndPlaylists(QRandomGenerator &random, const QList<LibrarySong> &songs);

} // namespace BenchLibrary

// Waits for a task in a nested event loop and returns its result.
template <typename T> T await(QCoro::Task<T> task)
{
    QEventLoop loop;
    std::optional<T> result;
    std::exception_ptr error;
    bool done = false;
    auto drive = [](QCoro::Task<T> t, std::optional<T> *out, std::exception_ptr *err, bool *flag,
                    QEventLoop *l) -> QCoro::Task<> {
        try {
            out->emplace(co_await std::move(t));
        } catch (...) {
            *err = std::current_exception();
        }
        *flag = true;
        l->quit();
    };
    drive(std::move(task), &result, &error, &done, &loop);
    if (!done)
        loop.exec();
    if (error)
        std::rethrow_exception(error);
    return std::move(*result);
}

inline void awaitVoid(QCoro::Task<> task)
{
    auto wrap = [](QCoro::Task<> t) -> QCoro::Task<int> {
        co_await std::move(t);
        co_return 0;
    };
    await(wrap(std::move(task)));
}
