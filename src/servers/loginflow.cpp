/*
 * Signs in to the chosen server and then swaps the local library over to it. submitLogin turns the
 * typed input into a pending server held by the controller, calls its login(), and on success
 * starts resetLibraryAfterLogin without waiting for it. connectSelectedPlexServer reaches the same
 * reset after a ping, and does wait. Progress and failure reach the pages through the controller's
 * state. The coroutines hold the controller in a QPointer, because the page that owns the login
 * can close while a request is out.
 */
#include "loginflow.h"

#include "core/appruntime.h"
#include "core/appsettings.h"
#include "core/logging.h"
#include "core/settingsstore.h"
#include "core/tasks.h"
#include "data/albumqueries.h"
#include "data/downloadtaskqueries.h"
#include "data/folderqueries.h"
#include "data/songlistqueries.h"
#include "data/songqueries.h"
#include "servers/httptypes.h"
#include "servers/librarysyncer.h"
#include "servers/loginurls.h"
#include "servers/musicserverapi.h"
#include "servers/musicserverclient.h"
#include "servers/musicserversettings.h"
#include "servers/serverconfig.h"
#include "servers/serverconnectionstate.h"
#include "servers/serverlogincontroller.h"
#include "servers/serverruntime.h"

#include <QPointer>

using namespace Qt::StringLiterals;

namespace {

// A function-local static is built on first use, so setLoginFileSteps can run at any point of
// start-up. Until then both functions are empty, and the reset tests each before calling it.
LoginFileSteps &loginFileSteps()
{
    static LoginFileSteps steps;
    return steps;
}

// Audio Station and Plex find their own addresses unless the QuickConnect
// field holds one.
bool looksUpAddresses(MusicServerType type, const QString &quickConnect)
{
    if (type != MusicServerType::audioStation && type != MusicServerType::plex)
        return true;
    // For Audio Station, "nas:5000" counts as an address and goes through the candidate list.
    // "mynas" gives false, so submitLogin leaves the host list empty and the text travels only as
    // the credential's qcId.
    return quickConnect.contains(u'.') || quickConnect.contains(u':');
}

void logCleared(qint64 count, const QString &what)
{
    logDebug(u"清理"_s + QString::number(count) + what);
}

// Logs the full error, then picks the login state from its kind. otpRetry tells whether this
// attempt already carried a code from the two-factor page.
void applyLoginFailure(ServerLoginController &controller, const std::exception &error,
                       bool otpRetry)
{
    logError(u"登录失败："_s + errorMessageOf(error));
    const auto *http = dynamic_cast<const HttpError *>(&error);
    const std::optional<MSErrorInfo> info = msErrorInfoOf(error);
    // An error without a server kind shows its text only when it came from HTTP; other exceptions
    // end in a plain fail, with the detail in the log alone.
    if (!info) {
        if (http)
            controller.setLoginState(LoginState::fail, errorMessageOf(error));
        else
            controller.setLoginState(LoginState::fail);
        return;
    }
    switch (info->type) {
    case MSExceptionType::invalidUsernameOrPassword:
        controller.setLoginState(LoginState::fail);
        return;
    case MSExceptionType::pleaseSelectPlexServer:
        controller.setLoginState(LoginState::selectPlexServer);
        return;
    case MSExceptionType::twoFactorRequired:
        // The first demand for a code opens the code page. If the attempt sent from there meets
        // the same demand, it ends in fail instead.
        if (!otpRetry) {
            controller.setLoginState(LoginState::otp);
            return;
        }
        // The service's own wording asks for a code again, but the page that
        // shows this one has none to enter.
        controller.setLoginState(LoginState::fail, msExceptionText(info->type));
        return;
    default:
        break;
    }
    // The kind's own fixed text: a server's wording may quote what was sent,
    // and the log above already holds it for whoever needs the detail.
    controller.setLoginState(LoginState::fail, msExceptionText(info->type));
}

} // namespace

void setLoginFileSteps(LoginFileSteps steps)
{
    loginFileSteps() = std::move(steps);
}

// The input is taken by value so that it lives in the coroutine's frame across the waits, whatever
// the caller does with its own copy.
QCoro::Task<> submitLogin(ServerLoginController *controllerPointer, LoginInput input)
{
    QPointer<ServerLoginController> controller(controllerPointer);
    if (!controller || !controller->selectedType())
        co_return;
    // Copied before the first wait, so one attempt uses the same type throughout even if the
    // selection changes meanwhile.
    const MusicServerType type = *controller->selectedType();
    controller->setLoginState(LoginState::loading);

    // Both parts are needed: a code sent with no pending server has nothing to continue, so it is
    // handled as a fresh attempt from the typed fields.
    const bool retry = input.otpRetry && controller->pendingServer();
    try {
        if (retry) {
            // A retry keeps the pending config and server and changes only the code in the
            // credential; no address is looked up or asked for again.
            if (const auto credential = controller->pendingConfig()->currentCredential())
                credential->otpCode = input.otpCode;
        } else {
            QStringList hosts;
            if (looksUpAddresses(type, input.quickConnect)) {
                const QStringList candidates = loginUrlCandidates(
                    type == MusicServerType::audioStation ? input.quickConnect : input.address,
                    type);
                if (candidates.isEmpty()) {
                    logWarning(u"未找到可用的访问地址"_s);
                    controller->setLoginState(LoginState::fail);
                    co_return;
                }
                // A single candidate is used without asking. With two or more the coroutine waits
                // for the user's choice, and the controller may be gone when it resumes.
                if (candidates.size() == 1) {
                    hosts << normalizeServerUrl(candidates.first());
                } else {
                    const std::optional<QString> chosen =
                        co_await controller->askForLoginUrl(candidates);
                    if (!controller)
                        co_return;
                    // Declining to choose must still set a state, or the page would stay in
                    // loading.
                    if (!chosen) {
                        logWarning(u"未选择访问地址"_s);
                        controller->setLoginState(LoginState::fail);
                        co_return;
                    }
                    hosts << normalizeServerUrl(*chosen);
                }
            }
            ServerCredential credential(input.username, input.password);
            if (type == MusicServerType::audioStation)
                credential.qcId = input.quickConnect;
            const auto config =
                ServerConfig::create(QList<ServerCredential>{credential}, hosts, type);
            serverConnectorFor(AppRuntime::musicServerClient(), config);
            controller->setPendingServer(config);
        }
    } catch (const std::exception &e) {
        if (controller)
            applyLoginFailure(*controller, e, retry);
        co_return;
    }

    // The record keeps its api alive while the login waits.
    const std::shared_ptr<ServerConfig> config = controller->pendingConfig();
    const std::shared_ptr<MusicServerApi> api = controller->pendingServer();
    bool signedIn = false;
    try {
        signedIn = co_await api->login();
    } catch (const std::exception &e) {
        if (controller)
            applyLoginFailure(*controller, e, retry);
        co_return;
    }
    if (!controller)
        co_return;
    // A login that returns false brings no error with it, so there is no text to show.
    if (!signedIn) {
        controller->setLoginState(LoginState::fail);
        co_return;
    }
    // Not awaited, so submitLogin returns with the state still at loading; the reset sets success
    // or fail later.
    fireAndForget(resetLibraryAfterLogin(controller), u"初始化音乐库失败："_s);
}

QCoro::Task<bool> connectSelectedPlexServer(ServerLoginController *controllerPointer)
{
    QPointer<ServerLoginController> controller(controllerPointer);
    // A second call during a running attempt returns false and leaves the first one's state alone.
    if (!controller || controller->isConnectingPlexServer())
        co_return false;
    // Held here: the page may start a new attempt or close while this waits.
    const std::shared_ptr<ServerConfig> config = controller->pendingConfig();
    const std::shared_ptr<MusicServerApi> api = controller->pendingServer();
    controller->setConnectingPlexServer(true);
    // Stays false when there is no pending server, when the ping says no and when it throws, so
    // all three end as a failed choice.
    bool answered = false;
    if (api) {
        try {
            answered = co_await api->ping();
        } catch (const std::exception &e) {
            logError(u"登录失败："_s + errorMessageOf(e));
        }
    }
    if (!controller)
        co_return false;
    // The reset reads the pending config afresh. If another attempt replaced it during the ping,
    // this answer belongs to the old server, and going on would install one that was not tested
    // here.
    if (answered && controller->pendingConfig() == config)
        co_await resetLibraryAfterLogin(controller);
    else
        answered = false;
    if (!controller)
        co_return answered;
    if (!answered)
        controller->setPlexServerFailed(true);
    controller->setConnectingPlexServer(false);
    co_return answered;
}

QCoro::Task<> resetLibraryAfterLogin(ServerLoginController *controllerPointer)
{
    QPointer<ServerLoginController> controller(controllerPointer);
    if (!controller || !controller->pendingConfig())
        co_return;
    // Taken now: the page may close while the library is cleared.
    const std::shared_ptr<ServerConfig> config = controller->pendingConfig();
    // The clears come before the settings and the registry change. If one throws, the rest is
    // skipped and the registry still names the previous server.
    try {
        logDebug(u"登录成功，开始清理旧数据"_s);
        qint64 count = co_await clearAlbums();
        logCleared(count, u"条专辑记录"_s);
        count = co_await clearSongs();
        logCleared(count, u"条歌曲记录"_s);
        count = co_await clearSongLists();
        logCleared(count, u"条歌单记录"_s);
        count = co_await clearSongListRelations();
        logCleared(count, u"条歌单关联记录"_s);
        // A copy, so the functions and whatever they capture stay alive over the waits even if
        // setLoginFileSteps replaces the originals.
        const LoginFileSteps files = loginFileSteps();
        if (files.deleteAudioFiles) {
            count = co_await files.deleteAudioFiles();
            logCleared(count, u"个缓存文件"_s);
        }
        count = co_await clearDownloadTasks();
        logCleared(count, u"个下载任务"_s);
        count = co_await clearFolders();
        logCleared(count, u"个文件夹记录"_s);

        logDebug(u"初始化新的音乐库"_s);
        AppSettings::playMode() = PlayModeSettings();
        AppSettings::player() = PlayerSettings();
        AppSettings::dataFetch() = DataFetchSettings();

        MusicServerSettings &registry = AppSettings::musicServer();
        // On a first login there may be no current server, and then only the new one is added.
        if (const auto current = registry.currentServerConfig())
            registry.removeServerConfig(current->id());
        registry.addServerConfig(config, true);

        // Only these two types get fresh transform settings, Plex with origin as its online
        // quality; for the others the existing ones stay.
        if (config->serverType == MusicServerType::audioStation ||
            config->serverType == MusicServerType::plex) {
            TransformSettings transform;
            if (config->serverType == MusicServerType::plex)
                transform.ngOnlineAudioQuality = AudioQuality::origin;
            AppSettings::transform() = transform;
            saveTransformSettings();
        }
        savePlayModeSettings();
        savePlayerSettings();
        saveDataFetchSettings();

        if (files.clearFolders)
            co_await files.clearFolders();

        AppRuntime::connectionState();
        // This only drops the run id, so taskId() reads as idle; stopping a run's steps is the
        // work of cancel().
        AppRuntime::librarySyncer().markIdle();
        logDebug(u"初始化完成"_s);
        // The new library is in place even if the page has closed; only the report depends on the
        // controller.
        if (controller)
            controller->setLoginState(LoginState::success);
    } catch (const std::exception &e) {
        // The exception ends here, so a caller that awaits the reset sees a normal return and must
        // read the login state for the outcome.
        logError(u"初始化音乐库失败："_s + errorMessageOf(e));
        if (controller)
            controller->setLoginState(LoginState::fail, errorMessageOf(e));
    }
}
