/*
 * Walks the login page on screen through its steps for pictures, and can also sign in through that
 * same page. Both ways find the page by its object name, take its model and from that the
 * controller, and let animations end before most grabs. The picture run sets login states straight
 * on the controller and finishes by returning it to idle. The sign-in fills and submits the form,
 * then follows the controller's state until it is no longer loading.
 */
#include "loginpictures.h"
#include "picturefile.h"

#include "servers/accountrecords.h"
#include "servers/serverconfig.h"
#include "servers/serverlogincontroller.h"
#include "ui/appstate/appnotifiers.h"
#include "ui/login/loginformmodel.h"
#include "ui/login/serverloginpagemodel.h"
#include "ui/overlay/modaloverlaynotifier.h"

#include <QCoroSignal>
#include <QCoroTimer>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include <cstdio>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

QCoro::Task<> settleFrame(QQuickWindow *window)
{
    // The page view and the progress view move for 300 ms, the overlay 200 ms.
    co_await QCoro::sleepFor(450ms);
    window->update();
    co_await QCoro::sleepFor(50ms);
}

// Null when no login page is in the window or its model is of another type; both callers stop
// there.
ServerLoginPageModel *pageModel(QQuickWindow *window)
{
    auto *page = window->findChild<QQuickItem *>(u"serverLoginPage"_s);
    return page ? page->property("model").value<ServerLoginPageModel *>() : nullptr;
}

// Callers look the form up again after the page has settled on a server kind, rather than holding
// a pointer across the change.
LoginFormModel *formModel(QQuickWindow *window)
{
    auto *form = window->findChild<QQuickItem *>(u"loginForm"_s);
    return form ? form->property("fields").value<LoginFormModel *>() : nullptr;
}

PlexResource plexServer(const QString &name, const QString &product)
{
    PlexResource resource;
    resource.name = name;
    resource.product = product;
    resource.provides = u"server"_s;
    return resource;
}

} // namespace

QCoro::Task<int> takeLoginPictures(QQuickWindow *window, QDir dir)
{
    // The first frame as a start draws it: the window still taking its size.
    const QSize size = window->size();
    // The window grows by 200 by 120 and shrinks back 30 ms later, so the page is grabbed just
    // after two size changes. The waits add up to 80 ms; settleFrame would let the page come to
    // rest first.
    window->resize(size + QSize(200, 120));
    co_await QCoro::sleepFor(30ms);
    window->resize(size);
    co_await QCoro::sleepFor(30ms);
    window->update();
    co_await QCoro::sleepFor(20ms);
    if (!savePicture(window, dir, u"login_first_frame"_s))
        co_return -1;

    ServerLoginPageModel *model = pageModel(window);
    if (!model) {
        std::fprintf(stderr, "no login page on screen\n");
        co_return -1;
    }
    ServerLoginController *controller = model->controller();
    // Starts at 1 because the first-frame picture is already saved and does not go through shot.
    int written = 1;
    const auto shot = [&](const QString &name) {
        if (!savePicture(window, dir, name))
            return false;
        ++written;
        return true;
    };

    // Here -1 means no kind chosen, which brings back the chooser.
    model->selectServerType(-1);
    co_await settleFrame(window);
    if (!shot(u"login_chooser"_s))
        co_return -1;

    model->selectServerType(int(MusicServerType::audioStation));
    co_await settleFrame(window);
    if (!shot(u"login_form_audiostation"_s))
        co_return -1;

    model->selectServerType(int(MusicServerType::plex));
    co_await settleFrame(window);
    if (!shot(u"login_form_plex"_s))
        co_return -1;

    model->selectServerType(int(MusicServerType::jellyfin));
    co_await settleFrame(window);
    // Validating the emptied fields directly brings out the rejections without submitting the
    // form, so no login starts.
    if (LoginFormModel *form = formModel(window)) {
        form->setHostAddress(QString());
        form->setUsername(QString());
        form->setPassword(QString());
        form->validate();
    }
    co_await settleFrame(window);
    if (!shot(u"login_form_rejected"_s))
        co_return -1;

    if (LoginFormModel *form = formModel(window)) {
        form->setHostAddress(u"192.168.1.2"_s);
        form->setUsername(u"mira"_s);
        form->setPassword(u"not shown"_s);
    }
    const QSize landscape = window->size();
    window->resize(600, 900);
    co_await settleFrame(window);
    if (!shot(u"login_form_portrait"_s))
        co_return -1;
    window->resize(landscape);

    // The address sheet as the login shows it for a bare address.
    {
        // A QCoro task starts running at once, so the sheet opens while the task is only kept
        // here. Awaiting it now would hold this function until an address was chosen, and the
        // picture would never be taken.
        auto wait =
            controller->askForLoginUrl({u"http://192.168.1.2"_s, u"http://192.168.1.2:8096"_s,
                                        u"https://192.168.1.2"_s, u"https://192.168.1.2:8920"_s});
        co_await settleFrame(window);
        if (!shot(u"login_url_choice"_s))
            co_return -1;
        // Closing the overlay comes before awaiting the request, which has no user to answer it.
        // The engine is taken from the login page, as this function is not given one.
        if (auto *overlay = appNotifier<ModalOverlayNotifier>(
                qmlEngine(window->findChild<QQuickItem *>(u"serverLoginPage"_s))))
            co_await overlay->closeModalOverlay();
        co_await std::move(wait);
    }

    controller->setLoginState(LoginState::loading);
    co_await settleFrame(window);
    if (!shot(u"login_loading"_s))
        co_return -1;

    controller->setLoginState(LoginState::fail);
    co_await settleFrame(window);
    if (!shot(u"login_fail"_s))
        co_return -1;

    // The same state as before, this time with a text of its own, so both forms of the failure are
    // pictured.
    controller->setLoginState(LoginState::fail, u"Unsupported authentication method"_s);
    co_await settleFrame(window);
    if (!shot(u"login_fail_message"_s))
        co_return -1;

    controller->setLoginState(LoginState::otp);
    model->setOtpCode(u"12345"_s);
    co_await settleFrame(window);
    if (!shot(u"login_otp"_s))
        co_return -1;

    // The last argument repeats the name of the second server in the list, so the two have to be
    // changed together.
    auto config = ServerConfig::create(
        QList<ServerCredential>{ServerCredential(u"mira"_s)}, QStringList{}, MusicServerType::plex,
        std::nullopt, std::nullopt,
        QList<PlexResource>{plexServer(u"Living room"_s, u"Plex Media Server"_s),
                            plexServer(u"Office NAS"_s, u"Plex Media Server"_s),
                            plexServer(u"Travel laptop"_s, u"Plex Media Server"_s)},
        std::optional<QString>(u"Office NAS"_s));
    // The kind and the pending server are set before the state, so the picker already has its
    // server list when the state brings it up.
    controller->selectServerType(MusicServerType::plex);
    controller->setPendingServer(config);
    controller->setLoginState(LoginState::selectPlexServer);
    co_await settleFrame(window);
    if (!shot(u"login_plex"_s))
        co_return -1;
    controller->setPlexServerFailed(true);
    co_await settleFrame(window);
    if (!shot(u"login_plex_failed"_s))
        co_return -1;

    controller->selectServerType(MusicServerType::jellyfin);
    controller->setLoginState(LoginState::success);
    co_await settleFrame(window);
    if (!shot(u"login_success"_s))
        co_return -1;

    // Takes back what the steps above set on the controller: no pending server, no login under way
    // and no chosen kind. The page is given time to settle before the caller goes on.
    controller->setPendingServer(nullptr);
    controller->setLoginState(LoginState::idle);
    controller->selectServerType(std::nullopt);
    co_await settleFrame(window);
    co_return written;
}

QCoro::Task<bool> signInThroughPage(QQuickWindow *window, MusicServerType kind, QString url,
                                    QString user, QString password, QString successPicture)
{
    ServerLoginPageModel *model = pageModel(window);
    if (!model)
        co_return false;
    ServerLoginController *controller = model->controller();
    model->selectServerType(int(kind));
    co_await settleFrame(window);
    LoginFormModel *form = formModel(window);
    if (!form)
        co_return false;
    // The address goes into the host field and the quick connect field alike, so it is there
    // whichever of them the form uses.
    form->setHostAddress(url);
    form->setQuickConnect(url);
    form->setUsername(user);
    form->setPassword(password);
    // Connected before the form is submitted, so that a choice offered early is not missed. The
    // first address is taken; with an empty list, value(0) gives an empty variant and the chosen
    // address is an empty string.
    QObject::connect(model, &ServerLoginPageModel::loginUrlChoiceRequested, model,
                     [model](const QVariantList &choices) {
                         model->chooseLoginUrl(choices.value(0).toMap().value(u"url"_s).toString());
                     });
    if (!model->submitLoginForm(form))
        co_return false;
    // The state is read before each wait, so a login that has already ended is not waited for, and
    // a change signal that still finds it loading leads to another wait.
    while (controller->loginState() == LoginState::loading)
        co_await qCoro(controller, &ServerLoginController::loginStateChanged);
    if (controller->loginState() != LoginState::success) {
        std::fprintf(stderr, "login failed: %s\n", qPrintable(controller->statusMessageText()));
        co_return false;
    }
    co_await settleFrame(window);
    // An empty path skips the picture. With a path given, a failed save gives false even though
    // the login itself went through.
    if (!successPicture.isEmpty() && !window->grabWindow().save(successPicture))
        co_return false;
    // Comes after the picture, because it moves the page on from the success view.
    model->progressAction();
    co_await settleFrame(window);
    co_return true;
}
