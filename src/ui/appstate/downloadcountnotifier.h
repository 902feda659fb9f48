#pragma once

#include "core/eventbus.h"

#include <QObject>
#include <QQmlEngine>

// The number of pending downloads the sidebar shows as a badge: a download
// event's count while the runner works, 0 when it stopped.
class DownloadCountNotifier : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(int count READ count NOTIFY changed)
public:
    explicit DownloadCountNotifier(EventBus &bus, QObject *parent = nullptr);
    static DownloadCountNotifier *create(QQmlEngine *, QJSEngine *);

    int count() const { return m_count; }

Q_SIGNALS:
    void changed();

private:
    int m_count = 0;
    Subscription m_subscription;
};
