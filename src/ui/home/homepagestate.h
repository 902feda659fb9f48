#pragma once

#include "core/eventbus.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>

#include <functional>

// What the home page's start-up calls of its neighbours. The page's own
// state fills them with the app's notifiers, the player and the router;
// tests give their own.
struct HomeStartupSteps {
    std::function<void()> checkLatestVersion;
    std::function<QCoro::Task<>()> reloadSongLists;
    std::function<QCoro::Task<>()> pingCurrentServer;
    std::function<QCoro::Task<>()> autoDownload;
    std::function<QCoro::Task<>()> syncLibrary;
    std::function<QCoro::Task<int>()> refreshDownloadQueue;
    std::function<QCoro::Task<>()> initPlayerManager;
    std::function<QCoro::Task<>()> autoPlayOnStart;
    std::function<void()> clearHomeSections;
    std::function<void()> clearPlaylistEntries;
    std::function<void()> goHome;
};

// The home data load after the first connection: the playlists, then the
// automatic downloads and the library sync (not awaited), then the download
// queue, between two "loadHomeData" task events. Each step's failure is
// logged and the next steps still run, and the finishing event is always
// posted, so the loading indicator never stays.
QCoro::Task<> runHomeDataLoad(EventBus &bus, HomeStartupSteps steps);

// After the home page's first frame: the version check, the playlists and
// the server ping, each started and none awaited.
void onHomeFirstFrame(const HomeStartupSteps &steps);

// The home page's state: it runs onHomeFirstFrame once after the page's first
// frame; the first finished connection check (after the start, or after a
// login that followed a logout) starts the home data load and the player with
// its auto-play offer; a login pings the server again; a logout empties the
// sections and the playlists and goes back to "/".
class HomePageState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool firstConnectionDone READ firstConnectionDone NOTIFY firstConnectionDoneChanged)
public:
    explicit HomePageState(QObject *parent = nullptr);
    HomePageState(EventBus &bus, HomeStartupSteps steps, QObject *parent = nullptr);

    bool firstConnectionDone() const { return m_firstConnectionDone; }

    // The page's first frame was drawn: runs onHomeFirstFrame the first time.
    Q_INVOKABLE void firstFrameShown();
    // The page's window, whose next frame counts as the first.
    Q_INVOKABLE void watchFirstFrame(QObject *item);

    // The app's steps for a page of `view`'s engine.
    static HomeStartupSteps appSteps(QPointer<QObject> view);

Q_SIGNALS:
    void firstConnectionDoneChanged();

private:
    void setFirstConnectionDone(bool done);
    void onConnectionEnded();
    void subscribe(EventBus &bus);

    HomeStartupSteps m_steps;
    EventBus *m_bus = nullptr;
    bool m_firstFrameDone = false;
    bool m_firstConnectionDone = false;
    Subscription m_taskSubscription;
    Subscription m_loginSubscription;
};
