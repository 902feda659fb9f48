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
    if (!m_running)
        return;
    stop();
    Q_EMIT cancelled();
}

void AutoPlayDialogState::scheduleTick()
{
    const quint64 generation = m_generation;
    shellTimers().runAfter(tickInterval, this, [this, generation] { tick(generation); });
}

void AutoPlayDialogState::tick(quint64 generation)
{
    if (!m_running || generation != m_generation)
        return;
    if (m_secondsLeft <= 1) {
        stop();
        Q_EMIT finished();
        return;
    }
    --m_secondsLeft;
    Q_EMIT secondsLeftChanged();
    scheduleTick();
}

QCoro::Task<> autoPlayOnStart(QPointer<QObject> view, PlayerManager &manager)
{
    if (!view || !AppSettings::isLoaded() || !AppSettings::player().autoPlayOnStart)
        co_return;
    if (!manager.currentQueueItem())
        co_return;
    DialogRoutes *routes = appNotifier<DialogRoutes>(view.data());
    if (!routes)
        co_return;
    const std::optional<bool> answer = co_await routes->showAutoPlayDialog();
    if (answer != true)
        co_return;
    if (Player *player = manager.playerFor())
        co_await player->play();
}
