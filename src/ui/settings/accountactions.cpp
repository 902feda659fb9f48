/*
 * Carries out the change of the saved password and the logout. changeSavedPassword() opens a
 * dialog with checkNewPassword() as its validator, which tries the text on a copy of the server
 * record; the password the dialog returns goes to storeNewPassword(), which alters the real
 * record. logoutAndReset() first quiets playback, the saved queue, the sync and the download, and
 * only then announces the logout and brings up the login.
 */
#include "accountactions.h"

#include "core/appruntime.h"
#include "core/appsettings.h"
#include "core/debounce.h"
#include "core/events.h"
#include "core/localization.h"
#include "core/logging.h"
#include "core/masking.h"
#include "core/tasks.h"
#include "downloads/downloadqueue.h"
#include "playback/lastplaylist.h"
#include "playback/player.h"
#include "playback/playermanager.h"
#include "servers/librarysyncer.h"
#include "servers/mserror.h"
#include "servers/musicserverapi.h"
#include "servers/musicserverclient.h"
#include "servers/musicserversettings.h"
#include "servers/musicserverstore.h"
#include "servers/serverruntime.h"
#include "ui/appstate/appnotifiers.h"
#include "ui/appstate/onboardingnotifier.h"
#include "ui/overlay/dialogroutes.h"
#include "ui/overlay/modaloverlaynotifier.h"

using namespace Qt::StringLiterals;

namespace {

QString wrongPassword()
{
    return pickText(u"密码错误"_s, u"Wrong password"_s);
}

// Null while the settings are not loaded, so callers test the pointer and need no check of their
// own for loading.
std::shared_ptr<ServerConfig> currentServer()
{
    if (!AppSettings::isLoaded())
        return nullptr;
    return AppSettings::musicServer().currentServerConfig();
}

} // namespace

QCoro::Task<std::optional<QString>> checkNewPassword(QString password)
{
    const std::shared_ptr<ServerConfig> server = currentServer();
    if (!server)
        co_return wrongPassword();
    try {
        // The copy has no registry: nothing it learns while signing in (a
        // session, a token) is saved or reaches the real record.
        const std::shared_ptr<ServerConfig> copy =
            ServerConfig::create(server->credentialsWithPassword(password), server->hosts,
                                 server->serverType, server->username);
        const std::shared_ptr<MusicServerApi> api =
            serverConnector(copy, AppRuntime::musicServerClient().httpClient());
        if (co_await api->login())
            co_return std::nullopt;
    } catch (const std::exception &error) {
        logError(u"校验新密码失败："_s + maskSecrets(errorMessageOf(error)));
    }
    // A refused login and a thrown error both end here with the same text; only the error is
    // logged as well, masked.
    co_return wrongPassword();
}

void storeNewPassword(const QString &password)
{
    const std::shared_ptr<ServerConfig> server = currentServer();
    if (!server)
        return;
    if (const std::shared_ptr<ServerCredential> account = server->currentCredential())
        account->password = password;
    saveMusicServerConfig();
    fireAndForget(AppRuntime::librarySyncer().syncLibrary(true), u"同步数据失败："_s);
}

QCoro::Task<> changeSavedPassword(QPointer<QObject> view)
{
    if (!view)
        co_return;
    TextInputDialogOptions options;
    options.title = pickText(u"登录密码调整"_s, u"Change Password"_s);
    options.tip = pickText(u"调整应用保存的登录密码"_s,
                           u"Change the login password saved by the application"_s);
    options.hint = pickText(u"新密码"_s, u"New password"_s);
    options.obscure = true;
    options.validator = checkNewPassword;
    const std::optional<QString> password = co_await showTextInputDialog(view, options);
    // Nothing is stored if the dialog gave no password or the view went away while it was open.
    if (!password || !view)
        co_return;
    storeNewPassword(*password);
    if (auto *overlay = appNotifier<ModalOverlayNotifier>(view.data()))
        overlay->closeOverlayWithSuccessToast(pickText(u"操作成功"_s, u"Operation succeeded"_s));
}

// The manager is held by reference across the wait for the pause, so it must outlive the whole
// call. The two notifiers may vanish meanwhile, which their QPointers show as null.
QCoro::Task<> logoutAndReset(PlayerManager &manager, QPointer<OnboardingNotifier> onboarding,
                             QPointer<ModalOverlayNotifier> overlay)
{
    // Started but not awaited, so the logout does not wait for the overlay to finish closing.
    if (overlay)
        fireAndForget(overlay->closeModalOverlay(), u"关闭弹窗失败："_s);
    if (Player *player = manager.playerFor())
        co_await player->pause();
    // The pause has queued the debounced queue save, which would write the
    // queue back after it is forgotten.
    AppSettings::saveQueueDebounced().cancel();
    lastPlaylist().reset();
    clearLastPlaylist();
    AppRuntime::librarySyncer().cancel();
    cancelRunningDownload();
    // Posted after the sync and the download were told to stop, so listeners do not hear of the
    // logout before that.
    AppRuntime::eventBus().post(LoginChangedEvent(false));
    // Tested only now, after the wait; without the notifier the need for a login is recorded in
    // AppRuntime instead.
    if (onboarding)
        onboarding->setShowOnboarding(true);
    else
        AppRuntime::setLoginRequired(true);
}
