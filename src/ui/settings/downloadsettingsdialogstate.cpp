/*
 * Lets the user settle folder and quality for a batch of songs, then hands the songs to the
 * download queue. showDownloadSettingsDialog makes the state, shows the panel with it and deletes
 * it some time after the panel closed; in between, the folder and quality calls write the
 * transform settings at once, whether or not the download is started. queueSongsForDownload closes
 * the dialog first and leaves the rest to the free coroutine queueSongs, which needs nothing of
 * the state.
 */
#include "downloadsettingsdialogstate.h"

#include "audioquality.h"
#include "core/appsettings.h"
#include "core/localization.h"
#include "core/logging.h"
#include "core/settingsstore.h"
#include "core/tasks.h"
#include "downloads/downloadqueue.h"
#include "storage/storagepaths.h"
#include "ui/appstate/appnotifiers.h"
#include "ui/overlay/modaloverlaynotifier.h"
#include "ui/overlay/modulepanels.h"
#include "ui/overlay/shelltimers.h"

#include <QQmlComponent>

using namespace Qt::StringLiterals;

namespace {

// Both arguments are taken by value: the dialog state they come from may be deleted while the
// tasks are being created.
QCoro::Task<> queueSongs(QPointer<ModalOverlayNotifier> overlay, QList<LibrarySong> songs)
{
    if (!overlay)
        co_return;
    // The dialog is going; the loading box takes its place until the rows are in.
    auto loading = overlay->showLoadingOverlay();
    // The quality is read here, at the start of queueing, so the last chip pressed counts.
    const int count = co_await createDownloadTasks(
        std::move(songs), AppSettings::transform().lastDownloadAudioQuality);
    if (overlay)
        overlay->closeOverlayWithSuccessToast(downloadQueuedToastText(count, isChineseLocale()));
    co_await std::move(loading);
}

} // namespace

QString downloadQueuedToastText(int count, bool chinese)
{
    return chinese ? u"共添加 "_s + QString::number(count) + u" 首歌曲到下载队列"_s
                   : u"Added "_s + QString::number(count) + u" songs to download queue"_s;
}

DownloadSettingsDialogState::DownloadSettingsDialogState(QList<LibrarySong> songs,
                                                         ModalOverlayNotifier *overlay,
                                                         QObject *parent)
    : QObject(parent), m_songs(std::move(songs)), m_overlay(overlay)
{
    const std::optional<QString> &chosen = AppSettings::transform().lastDownloadPath;
    // An empty stored path counts as none; the default folder shown then is not written to the
    // settings.
    m_folder = chosen && !chosen->isEmpty() ? *chosen : StoragePaths::musicDir();
}

QVariantList DownloadSettingsDialogState::qualities() const
{
    return audioQualityMenuEntries(AppSettings::transform().lastDownloadAudioQuality);
}

void DownloadSettingsDialogState::selectQuality(int quality)
{
    // The number comes from the view, so it is checked before the cast; both ends, origin and
    // unknown, are accepted.
    if (quality < int(AudioQuality::origin) || quality > int(AudioQuality::unknown))
        return;
    TransformSettings &transform = AppSettings::transform();
    if (transform.lastDownloadAudioQuality == AudioQuality(quality))
        return;
    transform.lastDownloadAudioQuality = AudioQuality(quality);
    saveTransformSettings();
    Q_EMIT qualityChanged();
}

void DownloadSettingsDialogState::chooseDownloadLocation()
{
    fireAndForget(askForFolder(QPointer<DownloadSettingsDialogState>(this)),
                  u"选择下载位置失败："_s);
}

QCoro::Task<> DownloadSettingsDialogState::askForFolder(QPointer<DownloadSettingsDialogState> self)
{
    const bool allowed = co_await canChooseDownloadLocation();
    // The state can go while the answer is awaited, so self is tested before it is used.
    if (!allowed || !self)
        co_return;
    Q_EMIT self->folderPickerRequested(self->folderUrl());
}

void DownloadSettingsDialogState::folderChosen(const QUrl &folder)
{
    // An empty or non-local URL leaves the stored folder alone and takes the cancel path, with its
    // toast.
    const QString path = folder.isLocalFile() ? folder.toLocalFile() : QString();
    if (path.isEmpty()) {
        folderChoiceCancelled();
        return;
    }
    logInfo(u"新的下载位置："_s + path);
    AppSettings::transform().lastDownloadPath = path;
    saveTransformSettings();
    m_folder = path;
    Q_EMIT folderChanged();
}

void DownloadSettingsDialogState::folderChoiceCancelled()
{
    if (m_overlay)
        m_overlay->closeOverlayWithErrorToast(
            isChineseLocale() ? u"未选择下载位置"_s : u"No download location selected"_s);
}

void DownloadSettingsDialogState::queueSongsForDownload()
{
    // Closed before queueSongs opens its loading box, as both use the same overlay.
    if (m_overlay)
        m_overlay->completeModalOverlay();
    fireAndForget(queueSongs(m_overlay, m_songs), u"添加下载任务失败："_s);
}

QCoro::Task<> showDownloadSettingsDialog(const QObject *view, QList<LibrarySong> songs)
{
    co_await showDownloadSettingsDialog(qmlEngine(view), std::move(songs));
}

QCoro::Task<> showDownloadSettingsDialog(QQmlEngine *engine, QList<LibrarySong> songs)
{
    auto *overlay = appNotifier<ModalOverlayNotifier>(engine);
    if (!overlay)
        co_return;
    // One view for every opening: the overlay holds on to the component of
    // the panel it shows, through its closing and a loading box after it.
    QQmlComponent *component = modulePanelComponent(engine, u"DownloadSettingsDialog"_s);
    if (!component)
        co_return;
    auto *state = new DownloadSettingsDialogState(std::move(songs), overlay, overlay);
    // Keeps the QML engine's garbage collector from deleting the state; it goes by the deleteLater
    // below, or with the overlay, its parent.
    QQmlEngine::setObjectOwnership(state, QQmlEngine::CppOwnership);
    // Should the overlay be destroyed while the dialog is awaited, the state goes with it and this
    // turns null.
    const QPointer<DownloadSettingsDialogState> guard(state);
    QVariantMap properties;
    properties.insert(u"dialogState"_s, QVariant::fromValue(state));
    co_await overlay->showModalOverlay(component, std::move(properties));
    // The panel still shows it while it animates out.
    if (guard)
        shellTimers().runAfter(ModalOverlayNotifier::animationTime * 2, guard,
                               [guard] { guard->deleteLater(); });
}
