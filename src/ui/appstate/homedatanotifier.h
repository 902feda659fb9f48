#pragma once

#include "core/enums.h"
#include "core/eventbus.h"
#include "data/entities.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>

#include <functional>
#include <optional>

class Clock;

// The home page's sections. Loaded when made and after every finished library
// sync; a section whose query fails keeps what it held, and the others still
// load. A list that is none was never loaded and reads as empty.
class HomeDataNotifier : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    // What fills the sections; start-up installs libraryLoader. None leaves
    // them empty, so views loaded without the app read no database.
    using SectionsLoader = QCoro::Task<> (*)(QPointer<HomeDataNotifier> notifier);
    static void setSectionsLoader(SectionsLoader loader);
    // loadHomeSections of the notifier.
    static QCoro::Task<> libraryLoader(QPointer<HomeDataNotifier> notifier);

    // `length` letters and digits.
    using RandomSource = std::function<QString(int length)>;

    explicit HomeDataNotifier(EventBus &bus, QObject *parent = nullptr);
    // Tests give their own clock and random source (none: the app's).
    HomeDataNotifier(EventBus &bus, Clock *clock, RandomSource random, QObject *parent = nullptr);
    static HomeDataNotifier *create(QQmlEngine *, QJSEngine *);

    // Runs the installed loader once, not waiting; a failure is logged.
    void load();
    Q_INVOKABLE void notify() { Q_EMIT changed(); }

    // Every section again, notifying once at the end. A failing query is
    // logged and leaves its section as it was; nothing is notified when all
    // of them failed.
    QCoro::Task<> loadHomeSections();
    // Sets dailyKey: the stored key while it is of today and not forced, else
    // a new one, stored.
    void dailyRecommendKey(bool force);
    // The songs of the batch `key`, drawing a new batch when the stored one
    // is short or `force`; empty when the library holds too few short songs.
    static QCoro::Task<QList<LibrarySong>> dailyRecommendedSongs(QString key, SortType sortType,
                                                                 bool force = false);
    void setHomeSuggestedSongs(QList<LibrarySong> songs);
    // Empties the seven lists and notifies; the key and the date stay.
    void clearHomeSections();
    // The pull-to-refresh: a new key, then the sections again.
    QCoro::Task<> refreshWithNewKey();

    // "yyyy-MM-dd" of the clock's local date.
    QString currentDay() const;

    std::optional<QString> dailyKey;
    std::optional<QString> todayText;
    std::optional<QList<LibrarySong>> suggestedSongs;
    std::optional<QList<LibraryAlbum>> recentAlbums;
    std::optional<QList<LibrarySong>> recentlyPlayedSongs;
    std::optional<QList<LibrarySong>> mostPlayedSongs;
    std::optional<QList<LibraryAlbum>> recentlyPlayedAlbums;
    std::optional<QList<LibraryAlbum>> mostPlayedAlbums;
    std::optional<QList<LibraryAlbum>> randomAlbums;

Q_SIGNALS:
    void changed();

private:
    Clock *m_clock = nullptr;
    RandomSource m_random;
    Subscription m_subscription;
};

// A section list as the views read it: none is empty.
template <typename T> const QList<T> &sectionList(const std::optional<QList<T>> &list)
{
    static const QList<T> empty;
    return list ? *list : empty;
}
