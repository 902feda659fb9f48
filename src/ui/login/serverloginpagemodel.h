#pragma once

#include <QColor>
#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QString>
#include <QVariantList>

class LoginFormModel;
class MediaLibraryListModel;
class ServerLoginController;

// The login page's model: it owns the page's ServerLoginController and turns
// its state into what the header, the progress view, the verification page and
// the media library picker show, and runs their actions. One per page: the
// next time login is required a new page starts idle, with no kind, on the
// chooser.
class ServerLoginPageModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The header's and the progress view's colour: the app's own primary colour.
    Q_PROPERTY(QColor headerColor READ headerColor CONSTANT)
    Q_PROPERTY(int selectedType READ selectedType NOTIFY serverTypeChanged)
    Q_PROPERTY(int pageIndex READ pageIndex NOTIFY serverTypeChanged)
    // "idle", "loading", "success", "fail", "selectPlexServer" or "otp".
    Q_PROPERTY(QString stateName READ stateName NOTIFY loginStateChanged)
    // The header's mark between the app and the kind: "success", "fail" or "".
    Q_PROPERTY(QString statusMark READ statusMark NOTIFY loginStateChanged)
    Q_PROPERTY(QString progressTitle READ progressTitle NOTIFY loginStateChanged)
    Q_PROPERTY(QString progressText READ progressText NOTIFY loginStateChanged)
    Q_PROPERTY(QString progressEmoji READ progressEmoji NOTIFY loginStateChanged)
    Q_PROPERTY(QString progressButton READ progressButton NOTIFY loginStateChanged)
    Q_PROPERTY(QString otpCode READ otpCode WRITE setOtpCode NOTIFY otpChanged)
    Q_PROPERTY(bool otpBusy READ otpBusy NOTIFY otpChanged)
    Q_PROPERTY(bool canSubmitOtp READ canSubmitOtp NOTIFY otpChanged)
    Q_PROPERTY(MediaLibraryListModel *plexServers READ plexServers CONSTANT)
    Q_PROPERTY(bool plexBusy READ plexBusy NOTIFY plexChanged)
public:
    // The fewest digits "Continue" accepts.
    static constexpr int minimumCodeLength = 6;

    explicit ServerLoginPageModel(QObject *parent = nullptr);
    ~ServerLoginPageModel() override;

    ServerLoginController *controller() const { return m_controller; }

    QColor headerColor() const;
    int selectedType() const;
    int pageIndex() const;
    QString stateName() const;
    QString statusMark() const;
    QString progressTitle() const;
    QString progressText() const;
    QString progressEmoji() const;
    QString progressButton() const;

    QString otpCode() const { return m_otpCode; }
    // Keeps only the digits: a pasted "123 456" is the code 123456.
    void setOtpCode(const QString &text);
    bool otpBusy() const { return m_otpBusy; }
    bool canSubmitOtp() const;

    MediaLibraryListModel *plexServers() const { return m_plexServers; }
    bool plexBusy() const;

    // A kind by its index, or -1 for none ("Reselect").
    Q_INVOKABLE void selectServerType(int type);
    // The form's "Login": validates, then starts the login without waiting
    // for it. False when a field was rejected.
    Q_INVOKABLE bool submitLoginForm(LoginFormModel *form);
    // The address sheet's answer; an empty text for none.
    Q_INVOKABLE void chooseLoginUrl(const QString &url);
    // The verification page's "Continue" and Enter; nothing while busy or
    // while the code is too short.
    Q_INVOKABLE void submitOtpCode();
    // The verification page's "Back": to the filled form.
    Q_INVOKABLE void backToForm();
    Q_INVOKABLE void selectPlexResource(const QString &name);
    Q_INVOKABLE void connectSelectedPlexServer();
    // "Enter Home Page" after a success (once), else "Relogin".
    Q_INVOKABLE void progressAction();

Q_SIGNALS:
    void serverTypeChanged();
    void loginStateChanged();
    void otpChanged();
    void plexChanged();
    // The address candidates to choose from, each {url, secure}, in order.
    void loginUrlChoiceRequested(const QVariantList &choices);

private:
    static QCoro::Task<> runOtpSubmit(QPointer<ServerLoginPageModel> page, QString code);
    void onLoginStateChanged();

    ServerLoginController *m_controller;
    MediaLibraryListModel *m_plexServers;
    QString m_otpCode;
    bool m_otpBusy = false;
    bool m_entered = false;
};
