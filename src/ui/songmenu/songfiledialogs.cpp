/*
 * Opens the download or delete dialog for one song known by its id. Both openers load the song
 * through songForDialog, check that the context object outlived the wait, and hand a one-song list
 * to the dialog.
 */
#include "songfiledialogs.h"

#include "core/localization.h"
#include "core/logging.h"
#include "data/songqueries.h"
#include "songpanels.h"
#include "ui/appstate/appnotifiers.h"
#include "ui/overlay/modaloverlaynotifier.h"
#include "ui/settings/downloadsettingsdialogstate.h"

#include <QPointer>

using namespace Qt::StringLiterals;

namespace {
// The song, or none after the error toast.
QCoro::Task<std::optional<LibrarySong>> songForDialog(const QObject *context, QString songId)
{
    const QPointer<const QObject> alive(context);
    std::optional<LibrarySong> song = co_await getLibrarySongById(songId);
    if (!alive)
        co_return std::nullopt;
    if (!song) {
        if (auto *overlay = appNotifier<ModalOverlayNotifier>(context))
            overlay->closeOverlayWithErrorToast(isChineseLocale() ? u"歌曲信息获取失败"_s
                                                                  : u"Failed to get song info"_s);
        co_return std::nullopt;
    }
    co_return song;
}
} // namespace

QCoro::Task<> openDownloadSongDialog(const QObject *context, QString songId)
{
    // Needed besides the guard in songForDialog: the raw context pointer is used again after this
    // co_await, and the object may be gone by then.
    const QPointer<const QObject> alive(context);
    const std::optional<LibrarySong> song = co_await songForDialog(context, songId);
    if (!song || !alive)
        co_return;
    QList<LibrarySong> songs;
    songs.append(*song);
    co_await showDownloadSettingsDialog(context, std::move(songs));
}

QCoro::Task<> openDeleteSongDialog(const QObject *context, QString songId)
{
    const QPointer<const QObject> alive(context);
    const std::optional<LibrarySong> song = co_await songForDialog(context, songId);
    if (!song || !alive)
        co_return;
    // The delete dialog is opened through an engine, so a context that belongs to none ends here
    // without a dialog.
    QQmlEngine *engine = qmlEngine(context);
    if (!engine)
        co_return;
    QList<LibrarySong> songs;
    songs.append(*song);
    co_await openDeleteLocalFilesDialog(engine, std::move(songs));
}
