#pragma once

#include "data/entities.h"

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class PlayViewContext;
class QQmlEngine;

// What the playlist and favourite edits show in the window: the modal
// overlay's loading box, its closing toasts, the removal question, the name
// dialog and the panels the batch actions open. The window's own goes through
// the engine's overlay; tests record the calls and script the answers.
class PlaylistEditView : public std::enable_shared_from_this<PlaylistEditView> {
public:
    virtual ~PlaylistEditView() = default;

    virtual void showLoadingOverlay() = 0;
    virtual void showLoadingProgress(double progress, const QString &text)
    {
        Q_UNUSED(progress);
        Q_UNUSED(text);
        showLoadingOverlay();
    }
    virtual QCoro::Task<> closeModalOverlay() = 0;
    virtual void closeOverlayWithInfoToast(const QString &text) = 0;
    virtual void closeOverlayWithSuccessToast(const QString &text) = 0;
    virtual void closeOverlayWithErrorToast(const QString &text) = 0;

    // The removal question with its destructive confirm button; true only
    // when the user confirmed.
    virtual QCoro::Task<bool> confirmRemoval(QString message) = 0;
    // The playlist name dialog; none when it was dismissed. Blank names are
    // refused inside the dialog.
    virtual QCoro::Task<std::optional<QString>> askPlaylistName(QString title,
                                                                QString initialText) = 0;
    // The panels; each ends when the overlay's result completes.
    virtual QCoro::Task<> showAddToPlaylistSheet(QStringList songIds) = 0;
    virtual QCoro::Task<> showDeleteSongsDialog(QList<LibrarySong> songs) = 0;
    virtual QCoro::Task<> showDownloadDialog(QList<LibrarySong> songs) = 0;

    // The same overlay as the favourite changes of the playback engine see it.
    std::shared_ptr<PlayViewContext> playViewContext();
};

// The window of `engine`; without one (a view not shown) nothing shows, every
// question is answered no and every panel ends at once.
std::shared_ptr<PlaylistEditView> playlistEditView(QQmlEngine *engine);

// Why the name dialog keeps a name: none for one it takes, a message for a
// name of blanks.
std::optional<QString> playlistNameProblem(const QString &name);

// The add-to-playlist sheet in the modal overlay of `engine`; ends with the
// overlay's result.
QCoro::Task<> showAddToPlaylistSheet(QQmlEngine *engine, QStringList songIds);
// Makes the song menus' "Add" open the sheet.
void installAddToPlaylistSheet();
