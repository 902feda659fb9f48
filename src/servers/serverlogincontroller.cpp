/*
 * Keeps the state the login pages show and lets a sign-in wait for the user to pick an address.
 * askForLoginUrl creates a choice, signals the page and suspends until chooseLoginUrl, a newer
 * question or the controller's destructor finishes it. The waiting coroutine owns the choice and
 * the controller holds only a weak reference, so the wait can end after the controller is gone.
 * The Plex choice is written straight into the pending server's record.
 */
#include "serverlogincontroller.h"

#include "servers/serverconfig.h"

#include <QCoroSignal>

// One pending address choice of the login pages.
class LoginUrlChoice : public QObject {
    Q_OBJECT
public:
    bool isDone() const { return m_done; }
    const std::optional<QString> &result() const { return m_result; }
    void finish(std::optional<QString> result)
    {
        // The first answer wins; later ones are ignored.
        if (m_done)
            return;
        m_done = true;
        // Stored before the signal, because the resumed coroutine reads the result as soon as it
        // runs.
        m_result = std::move(result);
        Q_EMIT finished();
    }

Q_SIGNALS:
    void finished();

private:
    bool m_done = false;
    std::optional<QString> m_result;
};

ServerLoginController::ServerLoginController(QObject *parent) : QObject(parent)
{
}

ServerLoginController::~ServerLoginController()
{
    // Queued, so the waiting coroutine resumes from the event loop and not inside this destructor.
    // The captured pointer keeps the choice alive until then.
    if (const auto choice = m_choice.lock())
        QMetaObject::invokeMethod(
            choice.get(), [choice] { choice->finish(std::nullopt); }, Qt::QueuedConnection);
}

void ServerLoginController::selectServerType(std::optional<MusicServerType> type)
{
    m_serverType = type;
    Q_EMIT serverTypeChanged();
}

void ServerLoginController::setLoginState(LoginState state, std::optional<QString> message)
{
    m_loginState = state;
    // A call without a message clears the previous one.
    m_statusMessage = std::move(message);
    Q_EMIT loginStateChanged();
}

std::shared_ptr<MusicServerApi> ServerLoginController::pendingServer() const
{
    // Also null while the pending record has no connector yet.
    return m_pendingConfig ? m_pendingConfig->api : nullptr;
}

void ServerLoginController::setPendingServer(std::shared_ptr<ServerConfig> config)
{
    m_pendingConfig = std::move(config);
    // A failure mark belongs to the servers of the attempt that tried them.
    setPlexServerFailed(false);
}

QList<PlexResource> ServerLoginController::plexResources() const
{
    if (!m_pendingConfig || !m_pendingConfig->plexResources)
        return {};
    return *m_pendingConfig->plexResources;
}

std::optional<QString> ServerLoginController::selectedPlexResourceName() const
{
    return m_pendingConfig ? m_pendingConfig->selectedPlexResourceName : std::nullopt;
}

void ServerLoginController::setConnectingPlexServer(bool connecting)
{
    if (m_connectingPlexServer == connecting)
        return;
    m_connectingPlexServer = connecting;
    Q_EMIT plexChoiceChanged();
}

void ServerLoginController::setPlexServerFailed(bool failed)
{
    if (m_plexServerFailed == failed)
        return;
    m_plexServerFailed = failed;
    Q_EMIT plexChoiceChanged();
}

void ServerLoginController::selectPlexResource(const QString &name)
{
    if (m_connectingPlexServer || !m_pendingConfig)
        return;
    m_pendingConfig->selectedPlexResourceName = name;
    // Set directly and not through the setter, so one signal covers both changes. The name is not
    // checked against the offered servers.
    m_plexServerFailed = false;
    Q_EMIT plexChoiceChanged();
}

QCoro::Task<std::optional<QString>> ServerLoginController::askForLoginUrl(QStringList candidates)
{
    // The choice outlives the controller: a page closed while asking ends the
    // wait with no choice, after the controller is gone.
    const auto choice = std::make_shared<LoginUrlChoice>();
    // Only one question is open at a time: a new one ends the earlier wait with no choice.
    if (const auto earlier = m_choice.lock())
        earlier->finish(std::nullopt);
    // Stored before the signal, as a directly connected page may call chooseLoginUrl while it is
    // being emitted.
    m_choice = choice;
    Q_EMIT loginUrlChoiceRequested(candidates);
    // Such an immediate answer has already emitted `finished`; awaiting it now would never end.
    // Past this point no member may be used, since the controller may be gone.
    if (!choice->isDone())
        co_await qCoro(choice.get(), &LoginUrlChoice::finished);
    co_return choice->result();
}

void ServerLoginController::chooseLoginUrl(const QString &url)
{
    // Does nothing when no question is waiting.
    if (const auto choice = m_choice.lock())
        choice->finish(url.isEmpty() ? std::nullopt : std::optional<QString>(url));
}

#include "serverlogincontroller.moc"
