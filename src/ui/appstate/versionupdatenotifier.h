#pragma once

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QString>
#include <QStringList>

#include <optional>

// The maker's latest-version file, as the update check read it. Data only:
// nothing in it is ever opened or run.
struct LatestVersionInfo {
    QString version;
    int build = 0;
    QStringList changelog;   // the changes, in Chinese
    QStringList enChangelog; // the changes, in English

    bool operator==(const LatestVersionInfo &) const = default;
};

// The latest version the update check found; none before the check and when
// it failed.
class VersionUpdateNotifier : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool hasLatest READ hasLatest NOTIFY changed)
public:
    // The update check (start-up installs it); none checks nothing, so that
    // views loaded without the app never reach outside.
    using Checker = QCoro::Task<> (*)(QPointer<VersionUpdateNotifier> notifier);
    static void setChecker(Checker checker);

    explicit VersionUpdateNotifier(QObject *parent = nullptr) : QObject(parent) {}
    static VersionUpdateNotifier *create(QQmlEngine *, QJSEngine *);

    const std::optional<LatestVersionInfo> &latest() const { return m_latest; }
    bool hasLatest() const { return m_latest.has_value(); }
    // Stores the check's result and notifies.
    void setLatest(std::optional<LatestVersionInfo> latest);
    // Starts the installed check, not waiting for it.
    Q_INVOKABLE void check();

Q_SIGNALS:
    void changed();

private:
    std::optional<LatestVersionInfo> m_latest;
};
