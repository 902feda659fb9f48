/*
 * Puts one file in the audio cache and one in the image cache, opens the storage settings page
 * over them, and pictures it at rest and then with the pointer on a section. The files must be
 * there before the page opens. Once both are written, control runs to the end whatever fails, so
 * that the files are removed again.
 */
#include "storagepictures.h"
#include "picturefile.h"

#include "storage/storagepaths.h"
#include "ui/settings/storagesettingspagestate.h"
#include "ui/shell/router.h"

#include <QCoroTimer>
#include <QFile>
#include <QQuickItem>
#include <QQuickWindow>

#include <cstdio>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// Opening for writing empties an existing file; resize then sets the length without any content
// being written. False when either step fails.
bool writeFile(const QString &path, qint64 bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.resize(bytes);
}

} // namespace

QCoro::Task<int> takeStoragePictures(QQuickWindow *window, QDir dir)
{
    // About half audio, a fifth metadata, the rest what the app keeps anyway.
    const QString audio = QDir(StoragePaths::audioCacheDir()).filePath(u"pictures-storage.mp3"_s);
    const QString cover = QDir(StoragePaths::imageCacheDir()).filePath(u"pictures-storage.jpg"_s);
    QDir().mkpath(StoragePaths::audioCacheDir());
    QDir().mkpath(StoragePaths::imageCacheDir());
    if (!writeFile(audio, 24 * 1024 * 1024) || !writeFile(cover, 9 * 1024 * 1024)) {
        std::fprintf(stderr, "cannot write the storage page's files\n");
        co_return -1;
    }
    // Stays -1 if the page cannot be opened or the first picture fails, so these cases reach the
    // removal below without an early return.
    int written = -1;
    Router::instance().go(u"/"_s);
    if (Router::instance().push(u"/settings/storage"_s)) {
        co_await QCoro::sleepFor(900ms);
        window->update();
        co_await QCoro::sleepFor(50ms);
        if (savePicture(window, dir, u"settings_storage_filled"_s))
            written = 1;
        QQuickItem *page = visibleNamed(window->contentItem(), u"storageSettingsPage"_s);
        auto *state = page ? page->findChild<StorageSettingsPageState *>() : nullptr;
        // Tried after a saved first picture. With no section to point at, the result remains 1.
        if (written == 1 && state && !state->donut().isEmpty()) {
            // The pointer over the first section's middle.
            state->pointerMoved(state->donut().first().titlePoint.x(),
                                state->donut().first().titlePoint.y());
            co_await QCoro::sleepFor(300ms);
            window->update();
            co_await QCoro::sleepFor(50ms);
            // A failed second picture turns the result into -1, although the first one is on disk.
            written = savePicture(window, dir, u"settings_storage_touched"_s) ? 2 : -1;
            state->pointerEnded();
        }
    }
    Router::instance().go(u"/"_s);
    QFile::remove(audio);
    QFile::remove(cover);
    co_return written;
}
