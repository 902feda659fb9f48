#pragma once

#include "core/enums.h"
#include "data/entities.h"
#include "data/songrows.h"
#include "playback/playviewcontext.h"
#include "playback/queuestate.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class PlayerManager;

// What a list view hands over when it plays its songs: the fields of its song
// source that playing reads. The view keeps its source (search, filter,
// selection); this is a snapshot of it taken at the tap.
struct SongListPlay {
    // The source's kind; none for a list of no known kind.
    std::optional<SongSourceType> type;
    QString key;              // songSourceKey of the source; becomes the queue's id
    QList<LibrarySong> songs; // the full list, not only what the search shows
    PlayMode playMode = PlayMode::all;
    std::optional<SongListPageArgs> pageArgs;
    // The song at a row of the visible songs (after search and filter); none
    // past their end. Unset: the rows are the full list.
    std::function<std::optional<LibrarySong>(int row)> visibleSong;
    // A long list that holds only its narrow rows, when songs is empty: the
    // queue is made from them at once, and an item's full record is read
    // when it is about to play.
    QList<SongRow> rows;
    // The index in rows of a row of the visible songs; none past their end.
    // Unset: the visible rows are all of them.
    std::function<std::optional<qsizetype>(int row)> visibleRowIndex;
};

// The answers of the mobile-network prompt.
enum class MobileNetworkAnswer { lift, liftThisTime, cancel };

// What the play commands ask of the view that started them, beyond starting
// a queue: the questions they show in the window's modal overlay.
class PlayListContext : public PlayViewContext {
public:
    // The mobile-network prompt; a dismissed prompt answers cancel.
    virtual QCoro::Task<MobileNetworkAnswer> confirmMobileNetworkPlayback() = 0;
    // A confirm dialog; true on confirm, false on cancel or dismissal.
    virtual QCoro::Task<bool> confirmDialog(QString message, QString confirmText,
                                            QString cancelText) = 0;
    // The loading box with a text and a cancel button that calls `cancel`
    // (a dismissal cancels too); closed with closeModalOverlay.
    virtual void showCancellableLoading(const QString &text, std::function<void()> cancel) = 0;
};

// Plays the songs of a list from the tapped row (a row of the visible songs;
// none: the first visible song, with no song chosen). On the way: the
// mobile-network prompt for lists that are not local, the one-time question
// whether to wait for Navidrome's transcoding, the audio-cache limit (in the
// background), leaving long tracks out when that is set, a local state for
// every queued song, and the wait for the transcoded stream (bounded and
// cancellable; then the song plays as it is).
QCoro::Task<> playSongList(SongListPlay source, std::shared_ptr<PlayListContext> context,
                           std::optional<int> index = std::nullopt);

// Plays one library song at once, right after the current one, without
// replacing the queue; a song already queued moves there. Without a queue,
// starts a one-song queue. A song not in the library does nothing.
QCoro::Task<> playSongNow(std::shared_ptr<PlayViewContext> context, QString songId);

// The row action of the duplicate-songs page: its add-to-playlist sheet for
// the song, then the page reloads.
class DuplicateDetailPage {
public:
    virtual ~DuplicateDetailPage() = default;
    virtual QCoro::Task<> showAddToPlaylistSheet(QStringList songIds) = 0;
    virtual QCoro::Task<> loadDuplicateDetail() = 0;
};
QCoro::Task<> addDuplicateSongToPlaylist(std::shared_ptr<DuplicateDetailPage> page,
                                         LibrarySong song);

// The transcoding wait's re-check interval and bound; tests shorten them.
struct PlayCommandTimings {
    std::chrono::milliseconds transcodeRecheck{500};
    std::chrono::milliseconds transcodeWaitLimit{60 * 1000};
};
PlayCommandTimings &playCommandTimings();
// The engine the commands drive; nullptr (the default) is PlayerManager::instance().
void setPlayCommandEngine(PlayerManager *manager);
