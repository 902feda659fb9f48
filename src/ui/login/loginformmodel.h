#pragma once

#include <QObject>
#include <QQmlEngine>
#include <QString>

// The login form: the four texts, which of them the chosen kind asks for, and
// the rejection text of each field after the last validation. A new form is
// prefilled from the registry's current server, which after a logout is still
// the previous one. Validation runs only when asked (the "Login" button); a
// field's rejection goes away as soon as its text changes.
class LoginFormModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The chosen kind's index, -1 for none.
    Q_PROPERTY(int serverType READ serverType WRITE setServerType NOTIFY serverTypeChanged)
    Q_PROPERTY(bool showsHostAddress READ showsHostAddress NOTIFY serverTypeChanged)
    Q_PROPERTY(bool showsQuickConnect READ showsQuickConnect NOTIFY serverTypeChanged)
    Q_PROPERTY(QString hostAddress READ hostAddress WRITE setHostAddress NOTIFY textsChanged)
    Q_PROPERTY(QString quickConnect READ quickConnect WRITE setQuickConnect NOTIFY textsChanged)
    Q_PROPERTY(QString username READ username WRITE setUsername NOTIFY textsChanged)
    Q_PROPERTY(QString password READ password WRITE setPassword NOTIFY textsChanged)
    Q_PROPERTY(QString hostAddressError READ hostAddressError NOTIFY errorsChanged)
    Q_PROPERTY(QString quickConnectError READ quickConnectError NOTIFY errorsChanged)
    Q_PROPERTY(QString usernameError READ usernameError NOTIFY errorsChanged)
    Q_PROPERTY(QString passwordError READ passwordError NOTIFY errorsChanged)
public:
    explicit LoginFormModel(QObject *parent = nullptr);

    int serverType() const { return m_serverType; }
    void setServerType(int type);
    bool showsHostAddress() const;
    bool showsQuickConnect() const;

    QString hostAddress() const { return m_hostAddress; }
    QString quickConnect() const { return m_quickConnect; }
    QString username() const { return m_username; }
    QString password() const { return m_password; }
    void setHostAddress(const QString &text);
    void setQuickConnect(const QString &text);
    void setUsername(const QString &text);
    void setPassword(const QString &text);

    QString hostAddressError() const { return m_hostAddressError; }
    QString quickConnectError() const { return m_quickConnectError; }
    QString usernameError() const { return m_usernameError; }
    QString passwordError() const { return m_passwordError; }

    // Checks every shown field and sets its rejection text; true when all pass.
    Q_INVOKABLE bool validate();

Q_SIGNALS:
    void serverTypeChanged();
    void textsChanged();
    void errorsChanged();

private:
    void setText(QString &field, QString &error, const QString &text);

    int m_serverType = -1;
    QString m_hostAddress;
    QString m_quickConnect;
    QString m_username;
    QString m_password;
    QString m_hostAddressError;
    QString m_quickConnectError;
    QString m_usernameError;
    QString m_passwordError;
};
