/*
 * Holds what the user types into the login form and decides which fields the chosen server kind
 * needs. The constructor prefills the texts from saved settings, the setters share setText to keep
 * a text and its rejection in step, and validate rewrites the four rejections in one go. The kind
 * is a plain int, so that -1 can stand for no choice.
 */
#include "loginformmodel.h"

#include "core/appsettings.h"
#include "core/enums.h"
#include "core/localization.h"
#include "core/utils.h"
#include "servers/musicserversettings.h"
#include "servers/serverconfig.h"

using namespace Qt::StringLiterals;

LoginFormModel::LoginFormModel(QObject *parent) : QObject(parent)
{
    if (!AppSettings::isLoaded())
        return;
    // The prefill copies texts but not the kind, which stays -1 until setServerType is called.
    const auto current = AppSettings::musicServer().currentServerConfig();
    if (!current)
        return;
    // value(0) gives an empty text when the server has no hosts, where an index would be out of
    // range.
    m_hostAddress = current->hosts.value(0);
    if (const auto account = current->currentCredential()) {
        m_username = current->username;
        m_password = account->password;
        m_quickConnect = account->qcId.value_or(QString());
    }
}

void LoginFormModel::setServerType(int type)
{
    if (m_serverType == type)
        return;
    m_serverType = type;
    Q_EMIT serverTypeChanged();
}

bool LoginFormModel::showsHostAddress() const
{
    // No choice (-1) matches no case and lands in the default, as do the kinds that take no host
    // address.
    switch (MusicServerType(m_serverType)) {
    case MusicServerType::subsonic:
    case MusicServerType::navidrome:
    case MusicServerType::jellyfin:
    case MusicServerType::emby:
        return true;
    default:
        return false;
    }
}

bool LoginFormModel::showsQuickConnect() const
{
    return m_serverType == int(MusicServerType::audioStation);
}

// Takes the field and its error by reference, so one body serves the four setters. An unchanged
// text returns early and keeps its rejection on show.
void LoginFormModel::setText(QString &field, QString &error, const QString &text)
{
    if (field == text)
        return;
    field = text;
    Q_EMIT textsChanged();
    if (!error.isEmpty()) {
        error.clear();
        Q_EMIT errorsChanged();
    }
}

void LoginFormModel::setHostAddress(const QString &text)
{
    setText(m_hostAddress, m_hostAddressError, text);
}

void LoginFormModel::setQuickConnect(const QString &text)
{
    setText(m_quickConnect, m_quickConnectError, text);
}

void LoginFormModel::setUsername(const QString &text)
{
    setText(m_username, m_usernameError, text);
}

void LoginFormModel::setPassword(const QString &text)
{
    setText(m_password, m_passwordError, text);
}

// A field that the kind does not show gets an empty error and cannot block the login. For Plex
// neither address field is shown, so with both empty, a username and a password are enough to
// return true.
bool LoginFormModel::validate()
{
    // A host of blanks passes here on purpose: it is typed text, and the login
    // then finds no address in it and says so.
    m_hostAddressError = showsHostAddress() && m_hostAddress.isEmpty()
                             ? pickText(u"主机地址不能为空"_s, u"Host address cannot be empty"_s)
                             : QString();
    m_quickConnectError = showsQuickConnect() && isBlank(m_quickConnect)
                              ? pickText(u"地址或 QuickConnect ID 不能为空"_s,
                                         u"Address or QuickConnect ID cannot be empty"_s)
                              : QString();
    m_usernameError = m_username.isEmpty()
                          ? pickText(u"用户名不能为空"_s, u"Username cannot be empty"_s)
                          : QString();
    m_passwordError = m_password.isEmpty()
                          ? pickText(u"密码不能为空"_s, u"Password cannot be empty"_s)
                          : QString();
    Q_EMIT errorsChanged();
    return m_hostAddressError.isEmpty() && m_quickConnectError.isEmpty() &&
           m_usernameError.isEmpty() && m_passwordError.isEmpty();
}
