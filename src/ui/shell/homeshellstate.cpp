#include "homeshellstate.h"

#include "core/appruntime.h"
#include "core/appsettings.h"
#include "core/events.h"
#include "core/tasks.h"
#include "playback/playermanager.h"
#include "ui/settings/autoplaydialogstate.h"

#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace {
QCoro::Task<> startPlayerThenOffer(QPointer<QObject> view)
{
    // The player's hooks are installed by their own parts at start-up;
    // until then it starts with the stand-ins.
    PlayerManager &manager = PlayerManager::instance();
    co_await manager.initPlayerManager();
    co_await autoPlayOnStart(std::move(view), manager);
}
} // namespace

HomeShellState::HomeShellState(QObject *parent)
    : HomeShellState(
          AppRuntime::eventBus(),
          [this] {
              fireAndForget(startPlayerThenOffer(QPointer<QObject>(this)), u"初始化播放器失败："_s);
          },
          parent)
{
}

HomeShellState::HomeShellState(EventBus &bus, std::function<void()> startPlayer, QObject *parent)
    : QObject(parent), m_startPlayer(std::move(startPlayer))
{
    m_taskSubscription =
        bus.listen<BackgroundTaskEvent>(this, [this](const BackgroundTaskEvent &e) {
            if (e.type != BackgroundTaskType::connectServer || e.running || m_playerStarted)
                return;
            m_playerStarted = true;
            Q_EMIT playerStartedChanged();
            m_startPlayer();
        });
    m_settingsSubscription =
        bus.listen<SettingsChangedEvent>(this, [this](const SettingsChangedEvent &) { refresh(); });
}

void HomeShellState::refresh()
{
    Q_EMIT backgroundChanged();
}

bool HomeShellState::showBackground() const
{
    return AppSettings::isLoaded() && AppSettings::theme().themeType == ThemeType::defaultTheme;
}

QUrl HomeShellState::defaultBackground()
{
    return QUrl(u"qrc:/Velloria/assets/images/background.png"_s);
}

QUrl HomeShellState::backgroundImageProvider()
{
    if (AppSettings::isLoaded()) {
        const std::optional<QString> &custom = AppSettings::theme().customBackground;
        if (custom && !custom->isEmpty() && QFileInfo(*custom).isFile())
            return QUrl::fromLocalFile(*custom);
    }
    return defaultBackground();
}

QUrl HomeShellState::backgroundSource() const
{
    return backgroundImageProvider();
}

double HomeShellState::backgroundBlur() const
{
    if (!AppSettings::isLoaded())
        return 0;
    const std::optional<double> blur = AppSettings::theme().customBackgroundBlur;
    return blur && *blur > 0 ? *blur : 0;
}
