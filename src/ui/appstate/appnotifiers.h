#pragma once

#include <QObject>
#include <QQmlEngine>

// The app-wide notifiers are QML singletons of the main window's engine: each
// is made when a view (or the main window) first reads it and goes away with
// the engine, which cancels its subscriptions. C++ reaches the one of a view's
// engine through this.
template <typename Notifier> Notifier *appNotifier(QQmlEngine *engine)
{
    if (!engine)
        return nullptr;
    static const int typeId = qmlTypeId("Velloria", 1, 0, Notifier::staticMetaObject.className());
    return engine->singletonInstance<Notifier *>(typeId);
}

template <typename Notifier> Notifier *appNotifier(const QObject *view)
{
    return appNotifier<Notifier>(qmlEngine(view));
}
