#pragma once

#include "ui/appstate/versionupdatenotifier.h"

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QQmlParserStatus>
#include <QStringList>
#include <QUrl>
#include <QVariant>

#include <optional>

// The app's build number: the package's build-number text as an integer, 0
// when it does not parse.
int appBuildNumber(const QString &buildNumberText);
// A newer build is published: a record is held, this build is a numbered one
// (>= 1) and below the record's build.
bool isUpdateAvailable(const QString &buildNumberText,
                       const std::optional<LatestVersionInfo> &latest);
bool isUpdateAvailable(const VersionUpdateNotifier &notifier);

// The app-wide toolbar items after the page's own, by their fixed labels:
// "Settings" unless the page is "/settings", "ThemeSettings" unless it is
// "/settings/theme" (a pinned list header and a page whose route is not read
// yet show both), "Update" while a newer build is published, and "Reconnect".
QStringList appToolbarItems(const std::optional<QString> &routePath, bool updateAvailable,
                            bool pinnedHeader);

// The version-update dialog's title and its change lines ("- " + entry).
QString updateDialogTitle(const LatestVersionInfo &latest, bool chinese);
QStringList updateDialogLines(const LatestVersionInfo &latest, bool chinese);

// What one page toolbar shows: its app-wide items, the update record for the
// update dialog and the page's background picture; and its actions.
class ToolbarModel : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    // The page's route path; undefined until the page has read it.
    Q_PROPERTY(QVariant routePath READ routePath WRITE setRoutePath NOTIFY changed)
    // A list's pinned header rather than a page frame.
    Q_PROPERTY(bool pinnedHeader READ pinnedHeader WRITE setPinnedHeader NOTIFY changed)
    Q_PROPERTY(QStringList items READ items NOTIFY changed)
    Q_PROPERTY(bool updateAvailable READ updateAvailable NOTIFY changed)
    Q_PROPERTY(QString updateTitle READ updateTitle NOTIFY changed)
    Q_PROPERTY(QStringList updateLines READ updateLines NOTIFY changed)
    // The picture below a page without a colour of its own in the default
    // theme; empty when there is none to draw.
    Q_PROPERTY(QUrl backgroundSource READ backgroundSource NOTIFY changed)
    Q_PROPERTY(double backgroundBlur READ backgroundBlur NOTIFY changed)
public:
    explicit ToolbarModel(QObject *parent = nullptr);

    // The web page of the latest version (the app's fixed download page by
    // default); empty opens nothing.
    static void setLatestVersionPage(const QString &url);
    static QString latestVersionPage();

    QVariant routePath() const;
    void setRoutePath(const QVariant &path);
    bool pinnedHeader() const { return m_pinnedHeader; }
    void setPinnedHeader(bool pinned);
    QStringList items() const;
    bool updateAvailable() const;
    QString updateTitle() const;
    QStringList updateLines() const;
    QUrl backgroundSource() const;
    double backgroundBlur() const;

    // "Reconnect": pings the current server, then refreshes its status.
    Q_INVOKABLE void reconnect();
    // The update dialog's confirm: opens the latest version's web page.
    Q_INVOKABLE void openLatestVersionPage();

    void classBegin() override {}
    void componentComplete() override;

Q_SIGNALS:
    void changed();

private:
    std::optional<QString> m_routePath;
    bool m_pinnedHeader = false;
    QPointer<VersionUpdateNotifier> m_versions;
};
