#pragma once

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QQmlParserStatus>
#include <QString>

class VersionUpdateNotifier;

// "You have tapped n times in a row, are you trying to do something?".
QString versionTapToastText(int taps, bool chinese);
// The "Check for Updates" row's value: whether the last check found a newer build.
QString updateStatusText(bool updateAvailable, bool chinese);

// The about page: the installed version, the last update check's result, and
// the version row's tap counter, which starts at 0 with every page.
class AboutPageModel : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    // The version and, in brackets, the build number this build was made with.
    Q_PROPERTY(QString versionText READ versionText CONSTANT)
    Q_PROPERTY(bool updateAvailable READ updateAvailable NOTIFY changed)
    Q_PROPERTY(QString updateStatus READ updateStatus NOTIFY changed)
    // A record is held, so the update dialog has something to show.
    Q_PROPERTY(bool canShowUpdate READ canShowUpdate NOTIFY changed)
    Q_PROPERTY(int tapCount READ tapCount NOTIFY tapCountChanged)
public:
    explicit AboutPageModel(QObject *parent = nullptr);

    QString versionText() const;
    bool updateAvailable() const;
    QString updateStatus() const;
    bool canShowUpdate() const;
    int tapCount() const { return m_tapCount; }

    // The version row: counts the tap and shows the toast.
    Q_INVOKABLE void tapVersion();
    Q_INVOKABLE void openFeedback();
    Q_INVOKABLE void openWebsite();

    void classBegin() override {}
    void componentComplete() override;

Q_SIGNALS:
    void changed();
    void tapCountChanged();

private:
    QPointer<VersionUpdateNotifier> m_versions;
    int m_tapCount = 0;
};
