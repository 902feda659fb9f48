#pragma once

#include <QObject>
#include <QQmlEngine>
#include <QString>
#include <QStringList>

#include <optional>

// The maker's latest-version file, as the update check read it.
struct LatestVersionInfo {
    QString version;
    int build = 0;
    QStringList list;   // the changes, in Chinese
    QStringList enList; // the changes, in English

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
    explicit VersionUpdateNotifier(QObject *parent = nullptr) : QObject(parent) {}
    static VersionUpdateNotifier *create(QQmlEngine *, QJSEngine *);

    const std::optional<LatestVersionInfo> &latest() const { return m_latest; }
    bool hasLatest() const { return m_latest.has_value(); }
    // Stores the check's result and notifies.
    void setLatest(std::optional<LatestVersionInfo> latest);

Q_SIGNALS:
    void changed();

private:
    std::optional<LatestVersionInfo> m_latest;
};
