#pragma once

#include "core/enums.h"
#include "core/eventbus.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QString>
#include <QVariantList>

#include <optional>

class PlayerManager;
class ServerSyncNotifier;

// Which tiles of the overview a server shows beside those always shown.
struct OverviewTiles {
    bool maxCacheSize = false;
    bool onlineMusicQuality = false;
    bool replayGain = false;
    bool incrementalSync = false;
    bool serverUrlConfig = false;
    bool operator==(const OverviewTiles &) const = default;
};

// `connected`: a connector exists for the current server, which Incremental
// Sync needs; `quickConnect`: the current account signs in by QuickConnect id.
OverviewTiles overviewTiles(MusicServerType type, bool connected, bool quickConnect,
                            bool saveWhenStreaming);

// The audio-cache limits the menu offers, in GB: 2, 4, ... 128.
QList<int> cacheLimitChoices();

// "Current server: <address>" (or "Unknown"), and, once songs were synced,
// a second line with the time of that sync worded against `now`.
QString logoutDescription(const std::optional<QString> &address,
                          const std::optional<QDateTime> &lastSongSync, const QDateTime &now,
                          bool chinese);

// The base URL the current server talks to; "" when its line index lies
// outside its lines; none without a server.
std::optional<QString> currentServerAddress();

// The settings overview: its switches store at once, its menus and its
// account actions, and which tiles show. It holds nothing of its own: every
// read goes to the settings, the registry and the syncer, and `changed`
// tells the page to read again after a change, a sync step or a tick of the
// sleep timer.
class SettingsOverviewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool forceOfflineMode READ forceOfflineMode WRITE setForceOfflineMode NOTIFY changed)
    Q_PROPERTY(
        bool saveWhenStreaming READ saveWhenStreaming WRITE setSaveWhenStreaming NOTIFY changed)
    Q_PROPERTY(int cacheLimit READ cacheLimit NOTIFY changed)
    Q_PROPERTY(QString cacheLimitText READ cacheLimitText NOTIFY changed)
    // The menu's rows: {value, label, checked, enabled}.
    Q_PROPERTY(QVariantList cacheLimitMenu READ cacheLimitMenu NOTIFY changed)
    Q_PROPERTY(bool loopMode READ loopMode WRITE setLoopMode NOTIFY changed)
    Q_PROPERTY(bool autoPlayOnStart READ autoPlayOnStart WRITE setAutoPlayOnStart NOTIFY changed)
    Q_PROPERTY(QString sleepTimerText READ sleepTimerText NOTIFY changed)
    Q_PROPERTY(bool incrementalSync READ incrementalSync WRITE setIncrementalSync NOTIFY changed)
    Q_PROPERTY(bool syncRunning READ syncRunning NOTIFY changed)
    Q_PROPERTY(QString logoutDescription READ logoutDescriptionText NOTIFY changed)
    Q_PROPERTY(bool showMaxCacheSize READ showMaxCacheSize NOTIFY changed)
    Q_PROPERTY(bool showOnlineMusicQuality READ showOnlineMusicQuality NOTIFY changed)
    Q_PROPERTY(bool showReplayGain READ showReplayGain NOTIFY changed)
    Q_PROPERTY(bool showIncrementalSync READ showIncrementalSync NOTIFY changed)
    Q_PROPERTY(bool showServerUrlConfig READ showServerUrlConfig NOTIFY changed)
    // Set by the page to the app's notifier: a sync or connection step rebuilds.
    Q_PROPERTY(ServerSyncNotifier *syncNotifier READ syncNotifier WRITE setSyncNotifier NOTIFY
                   syncNotifierChanged)
public:
    explicit SettingsOverviewModel(QObject *parent = nullptr);
    explicit SettingsOverviewModel(PlayerManager &manager, QObject *parent = nullptr);

    bool forceOfflineMode() const;
    void setForceOfflineMode(bool value);
    bool saveWhenStreaming() const;
    void setSaveWhenStreaming(bool value);
    int cacheLimit() const;
    QString cacheLimitText() const;
    QVariantList cacheLimitMenu() const;
    bool loopMode() const;
    void setLoopMode(bool value);
    bool autoPlayOnStart() const;
    void setAutoPlayOnStart(bool value);
    QString sleepTimerText() const;
    bool incrementalSync() const;
    void setIncrementalSync(bool value);
    bool syncRunning() const;
    QString logoutDescriptionText() const;
    OverviewTiles tiles() const;
    bool showMaxCacheSize() const { return tiles().maxCacheSize; }
    bool showOnlineMusicQuality() const { return tiles().onlineMusicQuality; }
    bool showReplayGain() const { return tiles().replayGain; }
    bool showIncrementalSync() const { return tiles().incrementalSync; }
    bool showServerUrlConfig() const { return tiles().serverUrlConfig; }
    ServerSyncNotifier *syncNotifier() const { return m_syncNotifier; }
    void setSyncNotifier(ServerSyncNotifier *notifier);

    // A menu entry: another limit than the stored one is stored and saved.
    Q_INVOKABLE void chooseCacheLimit(int gigabytes);
    // A forced library sync, not awaited; nothing while one runs.
    Q_INVOKABLE void syncNow();
    Q_INVOKABLE void openSleepTimer();
    Q_INVOKABLE void changePassword();
    // "Confirm" on the logout question.
    Q_INVOKABLE void logout();

Q_SIGNALS:
    void changed();
    void syncNotifierChanged();

private:
    PlayerManager &m_manager;
    QPointer<ServerSyncNotifier> m_syncNotifier;
    QMetaObject::Connection m_syncConnection;
    Subscription m_sleepTimer;
};
