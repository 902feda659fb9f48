/*
 * Carries the status item's content out to the native side and button presses back in. The senders
 * pack optional values into a map and go through one helper that logs platform errors. In the
 * other direction dispatch filters the method name and playControl turns the button id into a
 * player, queue or favourite action that it starts without waiting. Presses arrive only after
 * registerStatusBarHandler has joined the controller to its native side.
 */
#include "statusbarcontroller.h"

#include "core/logging.h"
#include "core/tasks.h"
#include "playback/player.h"
#include "playback/playermanager.h"
#include "playback/playqueuemanager.h"
#include "playback/songfavourites.h"

using namespace Qt::StringLiterals;

namespace {

StatusBarController *g_instance = nullptr;

// A native failure is logged; the caller goes on as if the call had worked.
void invokeLogged(StatusBarNative *native, const QString &method, const QVariant &arguments,
                  const QString &failureText)
{
    try {
        native->invokeMethod(method, arguments);
    } catch (const StatusBarPlatformError &e) {
        logError(failureText + QString::fromUtf8(e.what()));
    }
}

} // namespace

StatusBarController::StatusBarController(StatusBarNative *native, PlayerManager &manager,
                                         QObject *parent)
    : QObject(parent), m_native(native), m_manager(manager)
{
}

StatusBarController::~StatusBarController()
{
    // A controller that was already replaced must not clear the registration of its successor.
    if (g_instance == this)
        g_instance = nullptr;
}

StatusBarController *StatusBarController::instance()
{
    return g_instance;
}

void StatusBarController::setInstance(StatusBarController *controller)
{
    g_instance = controller;
}

QStringList statusBarButtons(PlayerManager &manager)
{
    // Without an output the second button is "play", and without a current item the last is
    // "love". A starred song that is playing gives previous, pause, next, unlove.
    const Player *output = manager.playerFor();
    const bool playing = output && output->playing();
    const std::optional<QueueItem> item = manager.currentQueueItem();
    return {u"previous"_s, playing ? u"pause"_s : u"play"_s, u"next"_s,
            item && (*item)->starred ? u"unlove"_s : u"love"_s};
}

QCoro::Task<> StatusBarController::showStatusItems(std::optional<QStringList> buttons,
                                                   std::optional<double> width)
{
    QVariantMap arguments;
    // An invalid QVariant stands for a value not given while its key stays in the map; the tray
    // keeps its present buttons when it gets one.
    arguments.insert(u"buttons"_s, buttons ? QVariant(*buttons) : QVariant());
    arguments.insert(u"width"_s, width ? QVariant(*width) : QVariant());
    invokeLogged(m_native, u"showStatusItems"_s, arguments, u"Failed to show status items: "_s);
    co_return;
}

QCoro::Task<> StatusBarController::updateLyrics(std::optional<QString> lyric)
{
    invokeLogged(m_native, u"updateLyrics"_s,
                 QVariantMap{{u"lyric"_s, lyric ? QVariant(*lyric) : QVariant()}},
                 u"Failed to update lyrics: "_s);
    // QCoro tasks start at once and nothing here suspends, so the native call has been made when
    // the caller gets the task, awaited or not.
    co_return;
}

QCoro::Task<> StatusBarController::hideStatusItems()
{
    invokeLogged(m_native, u"hideStatusItems"_s, QVariant(), u"Failed to hide status items: "_s);
    co_return;
}

void StatusBarController::dispatch(const QString &method, const QVariant &arguments)
{
    if (method != u"playControl"_s)
        return;
    // Nothing from the native side may take the app down.
    try {
        // The actions go to fireAndForget with their own failure texts; this catch serves what
        // playControl itself throws, such as for arguments that are not a map.
        playControl(arguments);
    } catch (const std::exception &e) {
        logDebug(u"Error Occurred: "_s + QString::fromUtf8(e.what()));
    }
}

void StatusBarController::playControl(const QVariant &arguments)
{
    if (arguments.typeId() != QMetaType::QVariantMap)
        throw std::invalid_argument("the arguments of playControl are not a map");
    // A missing type becomes an empty string and ends in the warning below.
    const QString type = arguments.toMap().value(u"type"_s).toString();
    // Both ids start the same toggle; which label was pressed is not passed on.
    if (type == u"play"_s || type == u"pause"_s) {
        fireAndForget(togglePlayPauseOfCurrentOutput(m_manager), u"播放或暂停失败："_s);
    } else if (type == u"next"_s) {
        fireAndForget(m_manager.queueManager().skipToNext(), u"切换下一首失败："_s);
    } else if (type == u"previous"_s) {
        fireAndForget(m_manager.queueManager().skipToPrevious(), u"切换上一首失败："_s);
    } else if (type == u"love"_s || type == u"unlove"_s) {
        fireAndForget(toggleCurrentSongStarSilently(m_manager), u"切换收藏状态失败："_s);
    } else {
        logWarning(u"Unknown status bar button type: "_s + type);
    }
}

void registerStatusBarHandler(StatusBarController &controller)
{
    // The handler holds a plain pointer, so the controller must outlive every call the native side
    // makes through it.
    controller.native()->setMethodCallHandler(
        [c = &controller](const QString &method, const QVariant &arguments) {
            c->dispatch(method, arguments);
        });
}
