/*
 * Opens the panels reached from the song menu and the player views. An opener that needs a state
 * object creates it under C++ ownership, passes it to the panel as a property, waits for the panel
 * to end and then hands it to releaseAfterClose. The add-to-playlist sheet differs: it runs
 * through one opener, shared by the whole process, that other code installs.
 */
#include "songpanels.h"

#include "core/logging.h"
#include "playback/playermanager.h"
#include "playback/sleeptimer.h"
#include "ui/appstate/appnotifiers.h"
#include "ui/overlay/deletelocalfilesdialogstate.h"
#include "ui/overlay/modaloverlaynotifier.h"
#include "ui/overlay/modulepanels.h"
#include "ui/overlay/shelltimers.h"
#include "ui/player/speedpanelmodel.h"

#include <QPointer>
#include <QQmlEngine>

using namespace Qt::StringLiterals;

namespace {

// A function-local static is built on first use, so installing an opener does not depend on the
// order in which global objects are set up.
AddToPlaylistOpener &addToPlaylistOpener()
{
    static AddToPlaylistOpener opener;
    return opener;
}

} // namespace

void releaseAfterClose(QObject *state)
{
    const QPointer<QObject> guard(state);
    // The wait of twice the animation time keeps the object alive while the closing panel may
    // still read it; deleting at once would pull it from under the panel's bindings. A null state
    // starts no timer.
    if (guard)
        shellTimers().runAfter(ModalOverlayNotifier::animationTime * 2, guard,
                               [guard] { guard->deleteLater(); });
}

QCoro::Task<> openDeleteLocalFilesDialog(QQmlEngine *engine, QList<LibrarySong> songs)
{
    if (songs.isEmpty())
        co_return;
    auto *state = new DeleteLocalFilesDialogState(std::move(songs), engine);
    // Without this the QML garbage collector could claim the object while C++ still means to
    // release it.
    QQmlEngine::setObjectOwnership(state, QQmlEngine::CppOwnership);
    const QPointer<DeleteLocalFilesDialogState> guard(state);
    ModalOverlayOptions options;
    options.centeredInLandscape = true;
    QVariantMap properties;
    properties.insert(u"dialogState"_s, QVariant::fromValue(state));
    co_await showModulePanel(engine, u"DeleteLocalFilesDialog"_s, properties, options);
    releaseAfterClose(guard);
}

QCoro::Task<> openSleepTimerDialog(QQmlEngine *engine,
                                   std::optional<SleepTimerCancelTexts> cancelTexts,
                                   bool chooserToast)
{
    // Decided once, on opening: a set end time means a timer is running. chooserToast matters only
    // to the chooser, cancelTexts only to the cancel dialog.
    if (!PlayerManager::instance().sleepTimer().endTime()) {
        QVariantMap properties;
        properties.insert(u"toast"_s, chooserToast);
        co_await showModulePanel(engine, u"SleepTimerChooser"_s, properties);
        co_return;
    }
    ModalOverlayOptions options;
    options.centeredInLandscape = true;
    QVariantMap properties;
    // Without given texts the properties are left out altogether, so the dialog's own values stay
    // in force.
    if (cancelTexts) {
        properties.insert(u"message"_s, cancelTexts->message);
        properties.insert(u"cancelledToast"_s, cancelTexts->cancelledToast);
    }
    co_await showModulePanel(engine, u"SleepTimerCancelDialog"_s, properties, options);
}

QCoro::Task<> openSpeedPanel(QQmlEngine *engine)
{
    auto *model = new SpeedPanelModel(PlayerManager::instance());
    QQmlEngine::setObjectOwnership(model, QQmlEngine::CppOwnership);
    const QPointer<SpeedPanelModel> guard(model);
    QVariantMap properties;
    properties.insert(u"panelModel"_s, QVariant::fromValue(model));
    co_await showModulePanel(engine, u"SpeedPanel"_s, properties);
    releaseAfterClose(guard);
}

void setAddToPlaylistSheetOpener(AddToPlaylistOpener opener)
{
    // A later call replaces the earlier opener; an empty function brings back the fallback in
    // openAddToPlaylistSheet.
    addToPlaylistOpener() = std::move(opener);
}

QCoro::Task<> openAddToPlaylistSheet(QQmlEngine *engine, QStringList songIds)
{
    // songIds is moved only inside this branch, so the log line below can still count it.
    if (addToPlaylistOpener()) {
        co_await addToPlaylistOpener()(engine, std::move(songIds));
        co_return;
    }
    logInfo(u"未安装添加到歌单的面板，歌曲数："_s + QString::number(songIds.size()));
    if (auto *overlay = appNotifier<ModalOverlayNotifier>(engine))
        co_await overlay->closeModalOverlay();
}
