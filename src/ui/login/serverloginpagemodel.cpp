/*
 * Connects the login page to a ServerLoginController: the controller's signals are passed on to
 * QML, and the getters work out titles, marks and buttons from its current state on each read.
 * Actions go the other way, either straight to the controller or as coroutines that are started
 * and not waited for, whose outcome comes back as a login state change. The page itself keeps just
 * the verification code, whether that code is being submitted, and whether the home page was
 * already entered.
 */
#include "serverloginpagemodel.h"

#include "core/appruntime.h"
#include "core/eventbus.h"
#include "core/events.h"
#include "core/localization.h"
#include "core/logging.h"
#include "core/tasks.h"
#include "loginformmodel.h"
#include "medialibrarylistmodel.h"
#include "servers/loginflow.h"
#include "servers/loginurls.h"
#include "servers/serverlogincontroller.h"
#include "ui/appstate/appnotifiers.h"
#include "ui/appstate/onboardingnotifier.h"
#include "ui/theme/themenotifier.h"

using namespace Qt::StringLiterals;

namespace {

// Inside the class the plain name connectSelectedPlexServer finds the member function, which hides
// the free coroutine called here. This helper sits outside the class to reach it.
QCoro::Task<> tryPlexServer(QPointer<ServerLoginController> controller)
{
    co_await connectSelectedPlexServer(controller);
}

} // namespace

// The controller must exist before the list model, which connects to it when made. The list
// therefore hears plexChoiceChanged and loginStateChanged before the page does, and has fresh rows
// by the time the page passes them on.
ServerLoginPageModel::ServerLoginPageModel(QObject *parent)
    : QObject(parent), m_controller(new ServerLoginController(this)),
      m_plexServers(new MediaLibraryListModel(m_controller, this))
{
    connect(m_controller, &ServerLoginController::serverTypeChanged, this,
            &ServerLoginPageModel::serverTypeChanged);
    connect(m_controller, &ServerLoginController::loginStateChanged, this,
            &ServerLoginPageModel::onLoginStateChanged);
    connect(m_controller, &ServerLoginController::plexChoiceChanged, this,
            &ServerLoginPageModel::plexChanged);
    connect(m_controller, &ServerLoginController::loginUrlChoiceRequested, this,
            [this](const QStringList &candidates) {
                QVariantList choices;
                for (const QString &candidate : candidates) {
                    // The secure flag is read from the normalized address, the same text that QML
                    // gets to show and hand back.
                    const QString url = normalizeServerUrl(candidate);
                    choices << QVariantMap{
                        {u"url"_s, url},
                        {u"secure"_s, url.startsWith(u"https:"_s, Qt::CaseInsensitive)}};
                }
                Q_EMIT loginUrlChoiceRequested(choices);
            });
}

ServerLoginPageModel::~ServerLoginPageModel() = default;

QColor ServerLoginPageModel::headerColor() const
{
    return QColor::fromRgba(defaultPrimaryColor);
}

int ServerLoginPageModel::selectedType() const
{
    return m_controller->selectedTypeIndex();
}

int ServerLoginPageModel::pageIndex() const
{
    return m_controller->pageIndex();
}

QString ServerLoginPageModel::stateName() const
{
    return enumName(m_controller->loginState());
}

QString ServerLoginPageModel::statusMark() const
{
    switch (m_controller->loginState()) {
    case LoginState::success:
        return u"success"_s;
    case LoginState::fail:
        return u"fail"_s;
    default:
        return QString();
    }
}

QString ServerLoginPageModel::progressTitle() const
{
    // Has no default, so a compiler that checks enum switches can point out a LoginState added
    // later.
    switch (m_controller->loginState()) {
    case LoginState::loading:
        return pickText(u"登录中..."_s, u"Logging in..."_s);
    case LoginState::success:
        return pickText(u"登录成功"_s, u"Login Success"_s);
    case LoginState::fail:
        return pickText(u"登录失败"_s, u"Login Failed"_s);
    case LoginState::otp:
        return pickText(u"输入验证码"_s, u"Enter Verification Code"_s);
    case LoginState::selectPlexServer:
        return pickText(u"请选择一个资料库"_s, u"Please select a media library"_s);
    case LoginState::idle:
        break;
    }
    return QString();
}

QString ServerLoginPageModel::progressText() const
{
    switch (m_controller->loginState()) {
    case LoginState::success:
        return pickText(u"请在音乐的海洋中尽情遨游吧～"_s, u"Please enjoy the ocean of music~"_s);
    case LoginState::fail:
        // The failure texts of the server kinds exist in English only.
        if (m_controller->hasStatusMessage())
            return m_controller->statusMessageText();
        // The fallback for a failure that came without a message of its own.
        return pickText(u"请检查网络或者账号密码是否正确"_s,
                        u"Please check your network or credentials"_s);
    default:
        return QString();
    }
}

QString ServerLoginPageModel::progressEmoji() const
{
    switch (m_controller->loginState()) {
    case LoginState::success:
        return u"🎉"_s;
    case LoginState::fail:
        return u"😩"_s;
    default:
        return QString();
    }
}

QString ServerLoginPageModel::progressButton() const
{
    switch (m_controller->loginState()) {
    case LoginState::success:
        return pickText(u"进入首页"_s, u"Enter Home Page"_s);
    case LoginState::fail:
        return pickText(u"重新登录"_s, u"Relogin"_s);
    default:
        return QString();
    }
}

void ServerLoginPageModel::setOtpCode(const QString &text)
{
    QString digits;
    // Compares with the ASCII digits, so digits of other scripts are dropped too, which
    // QChar::isDigit would let through.
    for (const QChar c : text)
        if (c >= u'0' && c <= u'9')
            digits += c;
    if (digits == m_otpCode)
        return;
    m_otpCode = digits;
    Q_EMIT otpChanged();
}

bool ServerLoginPageModel::canSubmitOtp() const
{
    // There is no upper limit: five digits are refused, six or more are accepted.
    return !m_otpBusy && m_otpCode.size() >= minimumCodeLength;
}

bool ServerLoginPageModel::plexBusy() const
{
    return m_controller->isConnectingPlexServer();
}

void ServerLoginPageModel::selectServerType(int type)
{
    // The cast below is reached only for an index inside the enum; -1 or a number past the end
    // clears the choice.
    if (type < 0 || type >= enumCount<MusicServerType>())
        m_controller->selectServerType(std::nullopt);
    else
        m_controller->selectServerType(MusicServerType(type));
}

bool ServerLoginPageModel::submitLoginForm(LoginFormModel *form)
{
    logInfo(u"点击登录按钮"_s);
    if (!form || !form->validate()) {
        logWarning(u"表单验证失败"_s);
        return false;
    }
    // The texts are copied out of the form, so the login does not depend on the form staying
    // alive. The four are passed whatever the kind; validate has checked the ones it shows.
    LoginInput input;
    input.username = form->username();
    input.password = form->password();
    input.address = form->hostAddress();
    input.quickConnect = form->quickConnect();
    fireAndForget(submitLogin(m_controller, std::move(input)), u"登录失败："_s);
    return true;
}

void ServerLoginPageModel::chooseLoginUrl(const QString &url)
{
    m_controller->chooseLoginUrl(url);
}

void ServerLoginPageModel::submitOtpCode()
{
    if (!canSubmitOtp())
        return;
    // Must be set before the coroutine starts: a QCoro task runs at once up to its first
    // suspension, and if it finished there, setting the flag afterwards would leave the page busy.
    // It also makes canSubmitOtp refuse a second press.
    m_otpBusy = true;
    Q_EMIT otpChanged();
    fireAndForget(runOtpSubmit(this, m_otpCode), u"登录失败："_s);
}

// Static, with its arguments held by value, so the coroutine's own state outlives the page. The
// page is used unchecked before the co_await, because submitOtpCode calls this on a live page, but
// may be gone after it.
QCoro::Task<> ServerLoginPageModel::runOtpSubmit(QPointer<ServerLoginPageModel> page, QString code)
{
    LoginInput input;
    input.otpCode = std::move(code);
    // Marks this as another round of a login already begun; the input carries the code and no
    // username or password.
    input.otpRetry = true;
    co_await submitLogin(page->m_controller, std::move(input));
    if (!page)
        co_return;
    page->m_otpBusy = false;
    Q_EMIT page->otpChanged();
}

void ServerLoginPageModel::backToForm()
{
    m_controller->setLoginState(LoginState::idle);
}

void ServerLoginPageModel::selectPlexResource(const QString &name)
{
    m_controller->selectPlexResource(name);
}

void ServerLoginPageModel::connectSelectedPlexServer()
{
    // One try at a time: a press while a server is being connected is dropped.
    if (m_controller->isConnectingPlexServer())
        return;
    fireAndForget(tryPlexServer(m_controller), u"登录失败："_s);
}

void ServerLoginPageModel::progressAction()
{
    // Any state but success goes back to idle, which is how "Relogin" returns to the form.
    if (m_controller->loginState() != LoginState::success) {
        m_controller->setLoginState(LoginState::idle);
        return;
    }
    // The page stays on screen while the shell takes it away: a second press
    // must not announce the login again.
    if (m_entered)
        return;
    // Never set back to false, so this page can announce one login in its lifetime.
    m_entered = true;
    AppRuntime::eventBus().post(LoginChangedEvent(true));
    // The lookup may find no notifier; the login event has been posted by then either way.
    if (auto *onboarding = appNotifier<OnboardingNotifier>(this))
        onboarding->setShowOnboarding(false);
}

void ServerLoginPageModel::onLoginStateChanged()
{
    // Each time the server asks for a code, the page asks with an empty field.
    if (m_controller->loginState() == LoginState::otp && !m_otpCode.isEmpty()) {
        // Cleared before loginStateChanged is passed on, so a view that opens on that signal finds
        // the field empty. An empty code also turns canSubmitOtp off until six digits are typed.
        m_otpCode.clear();
        Q_EMIT otpChanged();
    }
    Q_EMIT loginStateChanged();
}
