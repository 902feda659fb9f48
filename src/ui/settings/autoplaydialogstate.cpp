/*
 * Offers playback at start-up through a dialog with a countdown, and plays when the countdown runs
 * out. autoPlayOnStart checks its conditions and awaits showAutoPlayDialog, which opens the route,
 * ties the countdown's signals to the route's result and only then starts it. Each tick schedules
 * the next one, and a generation number makes ticks from before a stop harmless.
 */
#include "autoplaydialogstate.h"

#include "core/appsettings.h"
#include "playback/player.h"
#include "playback/playermanager.h"
#include "ui/appstate/appnotifiers.h"
#include "ui/overlay/dialogroutes.h"
#include "ui/overlay/shelltimers.h"

AutoPlayDialogState::AutoPlayDialogState(QObject *parent) : QObject(parent)
{
}

void AutoPlayDialogState::start()
{
    if (m_running)
        return;
    m_running = true;
    scheduleTick();
}

void AutoPlayDialogState::stop()
{
    m_running = false;
    // A tick already scheduled finds another generation and does nothing.
    ++m_generation;
}

void AutoPlayDialogState::cancel()
{
    // Once the countdown has finished or been stopped this does nothing, so a late press cannot
    // emit cancelled after finished.
    if (!m_running)
        return;
    stop();
    Q_EMIT cancelled();
}

void AutoPlayDialogState::scheduleTick()
{
    // The tick carries the generation of the moment it was scheduled. After a stop and a new start
    // m_running is true again, and only the number tells the old tick from the new.
    const quint64 generation = m_generation;
    shellTimers().runAfter(tickInterval, this, [this, generation] { tick(generation); });
}

void AutoPlayDialogState::tick(quint64 generation)
{
    if (!m_running || generation != m_generation)
        return;
    // Ends from 1 without showing 0: the first tick gives 2, the second 1, and the third finishes,
    // three seconds in all.
    if (m_secondsLeft <= 1) {
        stop();
        Q_EMIT finished();
        return;
    }
    --m_secondsLeft;
    Q_EMIT secondsLeftChanged();
    scheduleTick();
}

using namespace Qt::StringLiterals;

namespace {

QCoro::Task<std::optional<bool>> answerOf(QCoro::Task<QVariant> route)
{
    const QVariant result = co_await std::move(route);
    // An empty result stands for a cancelled or dismissed dialog and is kept apart from false.
    if (!result.isValid() || result.isNull())
        co_return std::nullopt;
    co_return result.toBool();
}

} // namespace

QCoro::Task<std::optional<bool>> showAutoPlayDialog(DialogRoutes &routes)
{
    auto *state = new AutoPlayDialogState();
    DialogRoutes::Opened opened = routes.openRoute(u"AutoPlayDialog"_s, state,
                                                   [guard = QPointer<AutoPlayDialogState>(state)] {
                                                       if (guard)
                                                           guard->stop();
                                                   });
    const int id = opened.id;
    QObject::connect(state, &AutoPlayDialogState::finished, &routes,
                     [routes = &routes, id] { routes->pop(id, true); });
    QObject::connect(state, &AutoPlayDialogState::cancelled, &routes,
                     [routes = &routes, id] { routes->pop(id, {}); });
    auto answer = answerOf(std::move(opened.result));
    state->start();
    return answer;
}

QCoro::Task<> autoPlayOnStart(QPointer<QObject> view, PlayerManager &manager)
{
    // isLoaded() must be tested before player() is read.
    if (!view || !AppSettings::isLoaded() || !AppSettings::player().autoPlayOnStart)
        co_return;
    if (!manager.currentQueueItem())
        co_return;
    DialogRoutes *routes = appNotifier<DialogRoutes>(view.data());
    if (!routes)
        co_return;
    const std::optional<bool> answer = co_await showAutoPlayDialog(*routes);
    // True only for an answer that is present and true; both nullopt and false end here.
    if (answer != true)
        co_return;
    // The player is looked up after the dialog, so it is the one current at that moment, and it
    // may be null.
    if (Player *player = manager.playerFor())
        co_await player->play();
}
