#pragma once

#include "core/eventbus.h"
#include "data/entities.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>

// The home page's sections. The home page's loader fills them and notifies;
// a finished data task starts it again.
class HomeDataNotifier : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    // What fills the sections (the library views provide it); none leaves
    // them empty.
    using SectionsLoader = QCoro::Task<> (*)(QPointer<HomeDataNotifier> notifier);
    static void setSectionsLoader(SectionsLoader loader);

    explicit HomeDataNotifier(EventBus &bus, QObject *parent = nullptr);
    static HomeDataNotifier *create(QQmlEngine *, QJSEngine *);

    // Runs the loader once; a failure is logged.
    void load();
    Q_INVOKABLE void notify() { Q_EMIT changed(); }
    // Empties every section (at logout).
    void clear();

    QString today; // "yyyy-MM-dd"
    QString dailyRecommendKey;
    QList<LibrarySong> suggestedSongs;
    QList<LibraryAlbum> recentAlbums;
    QList<LibrarySong> recentSongs;
    QList<LibrarySong> mostPlayedSongs;
    QList<LibraryAlbum> recentPlayedAlbums;
    QList<LibraryAlbum> mostPlayedAlbums;
    QList<LibraryAlbum> randomAlbums;

Q_SIGNALS:
    void changed();

private:
    Subscription m_subscription;
};
