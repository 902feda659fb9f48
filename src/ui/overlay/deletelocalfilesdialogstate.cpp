/*
 * Backs a confirmation dialog that deletes local song files, and on some servers the server's
 * songs too. confirm() starts a detached task: deleteSongFiles does the work and reports through
 * OverlayFilesView, which forwards to the window's overlay, while runWithErrorToast turns an
 * exception into a toast. The task holds its own copy of the songs and its own guarded overlay
 * pointer, so it does not read the dialog state again.
 */
#include "deletelocalfilesdialogstate.h"

#include "core/localization.h"
#include "core/tasks.h"
#include "downloads/deletesongfiles.h"
#include "errortoast.h"
#include "modaloverlaynotifier.h"
#include "servers/musicserversettings.h"
#include "ui/appstate/appnotifiers.h"

using namespace Qt::StringLiterals;

namespace {

// Deleting speaks to the user through the window's overlay.
class OverlayFilesView : public LocalFilesView {
public:
    // The overlay can be destroyed while files are still being deleted. The QPointer then reads
    // null and each report becomes a no-op, while the deletion itself goes on.
    explicit OverlayFilesView(ModalOverlayNotifier *overlay) : m_overlay(overlay) {}
    void showLoadingOverlay() override
    {
        if (m_overlay)
            m_overlay->openLoadingOverlay();
    }
    void closeModalOverlay() override
    {
        if (m_overlay)
            fireAndForget(m_overlay->closeModalOverlay(), u"关闭弹窗失败："_s);
    }
    void closeOverlayWithSuccessToast(const QString &text) override
    {
        if (m_overlay)
            m_overlay->closeOverlayWithSuccessToast(text);
    }
    void closeOverlayWithErrorToast(const QString &text) override
    {
        if (m_overlay)
            m_overlay->closeOverlayWithErrorToast(text);
    }

private:
    QPointer<ModalOverlayNotifier> m_overlay;
};

QCoro::Task<> deleteWithToast(QList<LibrarySong> songs, bool alsoOnServer,
                              QPointer<ModalOverlayNotifier> overlay)
{
    co_await runWithErrorToast(deleteSongFiles(std::move(songs), alsoOnServer,
                                               std::make_shared<OverlayFilesView>(overlay)));
}

} // namespace

QString deleteLocalFilesMessage(const QList<LibrarySong> &songs, bool chinese)
{
    // Only exactly one song is named by its title; an empty list takes the counted text with 0.
    if (songs.size() == 1) {
        const QString &title = songs.constFirst().title;
        if (chinese)
            return u"确定要删除本地文件: "_s + title + u"？"_s;
        return u"Are you sure you want to delete the local file: "_s + title + u"?"_s;
    }
    const QString count = QString::number(songs.size());
    if (chinese)
        return u"确定要删除 "_s + count + u" 个本地文件？"_s;
    return u"Are you sure you want to delete "_s + count + u" local files?"_s;
}

DeleteLocalFilesDialogState::DeleteLocalFilesDialogState(QList<LibrarySong> songs,
                                                         QQmlEngine *engine, QObject *parent)
    : QObject(parent), m_songs(std::move(songs)), m_engine(engine)
{
    // Read once here, so the option stays the same for the dialog's lifetime, as its CONSTANT
    // property promises.
    const MusicServerType kind = currentServerType();
    m_serverOption = kind == MusicServerType::jellyfin || kind == MusicServerType::emby;
}

QString DeleteLocalFilesDialogState::message() const
{
    return deleteLocalFilesMessage(m_songs, isChineseLocale());
}

void DeleteLocalFilesDialogState::toggleDeleteFromServer()
{
    if (!m_serverOption)
        return;
    m_deleteFromServer = !m_deleteFromServer;
    Q_EMIT deleteFromServerChanged();
}

void DeleteLocalFilesDialogState::confirm()
{
    // A second tap while the first deletes would delete twice.
    if (m_confirmed || m_songs.isEmpty())
        return;
    // Set before the task is made, because a QCoro task runs at once up to its first suspension.
    // It is not reset, so one dialog state starts at most one deletion.
    m_confirmed = true;
    fireAndForget(deleteWithToast(m_songs, m_deleteFromServer,
                                  appNotifier<ModalOverlayNotifier>(m_engine.data())),
                  u"删除本地文件失败："_s);
}

void DeleteLocalFilesDialogState::cancel()
{
    if (auto *overlay = appNotifier<ModalOverlayNotifier>(m_engine.data()))
        fireAndForget(overlay->closeModalOverlay(), u"关闭弹窗失败："_s);
}
