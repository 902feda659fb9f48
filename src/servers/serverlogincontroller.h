#pragma once

#include "core/enums.h"
#include "servers/accountrecords.h"

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class LoginUrlChoice;
class MusicServerApi;
class ServerConfig;

// The login pages' state: the chosen server kind, where the attempt stands, and
// the server being signed in to (kept between a first attempt and its
// two-factor retry or Plex server choice).
class ServerLoginController : public QObject {
    Q_OBJECT
    Q_PROPERTY(Enums::LoginState loginState READ loginState NOTIFY loginStateChanged)
    Q_PROPERTY(QString statusMessage READ statusMessageText NOTIFY loginStateChanged)
    Q_PROPERTY(bool hasStatusMessage READ hasStatusMessage NOTIFY loginStateChanged)
    // The chosen kind as its index, -1 while none is chosen.
    Q_PROPERTY(int selectedTypeIndex READ selectedTypeIndex NOTIFY serverTypeChanged)
    // The two-page view: 0 the kind chooser, 1 the form.
    Q_PROPERTY(int pageIndex READ pageIndex NOTIFY serverTypeChanged)
public:
    explicit ServerLoginController(QObject *parent = nullptr);
    ~ServerLoginController() override;

    const std::optional<MusicServerType> &selectedType() const { return m_serverType; }
    int selectedTypeIndex() const { return m_serverType ? int(*m_serverType) : -1; }
    int pageIndex() const { return m_serverType ? 1 : 0; }
    // Stores the kind and turns the page view to the form, or back to the
    // chooser for none; notifies every time, as a tap on the same kind does.
    void selectServerType(std::optional<MusicServerType> type);

    LoginState loginState() const { return m_loginState; }
    const std::optional<QString> &statusMessage() const { return m_statusMessage; }
    QString statusMessageText() const { return m_statusMessage.value_or(QString()); }
    bool hasStatusMessage() const { return m_statusMessage.has_value(); }
    void setLoginState(LoginState state, std::optional<QString> message = std::nullopt);

    // The server being signed in to, with its record, or none.
    std::shared_ptr<MusicServerApi> pendingServer() const;
    const std::shared_ptr<ServerConfig> &pendingConfig() const { return m_pendingConfig; }
    void setPendingServer(std::shared_ptr<ServerConfig> config);

    // The Plex servers the signed-in account offers, and the one chosen (the
    // first is preselected by the sign-in); empty and none before it.
    QList<PlexResource> plexResources() const;
    std::optional<QString> selectedPlexResourceName() const;
    // While the chosen Plex server is tried, and whether the last try failed.
    bool isConnectingPlexServer() const { return m_connectingPlexServer; }
    bool plexServerFailed() const { return m_plexServerFailed; }
    void setConnectingPlexServer(bool connecting);
    void setPlexServerFailed(bool failed);

    // Asks the page to choose one of the addresses; none when it was closed
    // without a choice. The page answers with chooseLoginUrl.
    QCoro::Task<std::optional<QString>> askForLoginUrl(QStringList candidates);

public Q_SLOTS:
    // The chosen address; an empty text closes the choice without one.
    void chooseLoginUrl(const QString &url);
    // Chooses another of the account's Plex servers; ignored while one is
    // being tried, so the attempt in flight keeps the server it started with.
    void selectPlexResource(const QString &name);

Q_SIGNALS:
    void serverTypeChanged();
    void loginStateChanged();
    void loginUrlChoiceRequested(const QStringList &candidates);
    void plexChoiceChanged();

private:
    std::optional<MusicServerType> m_serverType;
    LoginState m_loginState = LoginState::idle;
    std::optional<QString> m_statusMessage;
    std::shared_ptr<ServerConfig> m_pendingConfig;
    std::weak_ptr<LoginUrlChoice> m_choice;
    bool m_connectingPlexServer = false;
    bool m_plexServerFailed = false;
};
