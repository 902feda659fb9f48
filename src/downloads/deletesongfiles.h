#pragma once

#include "data/entities.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <memory>

// What deleting local songs needs of the dialog that asked for it: the
// window's one modal overlay with its loading box and closing toasts.
class LocalFilesView {
public:
    virtual ~LocalFilesView() = default;
    virtual void showLoadingOverlay() = 0;
    virtual void closeModalOverlay() = 0;
    virtual void closeOverlayWithSuccessToast(const QString &text) = 0;
    virtual void closeOverlayWithErrorToast(const QString &text) = 0;
};

// Deletes the songs' local files: the audio-cache file a song of the local
// listing carries, else its download (whose stored path is cleared). With
// `alsoOnServer`, then deletes them on the current server and, when it agrees,
// from the library. Refreshes the current song when its file went. A file that
// cannot be deleted keeps its path; the first such failure closes the overlay
// and is raised as StorageError.
QCoro::Task<> deleteSongFiles(QList<LibrarySong> songs, bool alsoOnServer,
                              std::shared_ptr<LocalFilesView> view);
