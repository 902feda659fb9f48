#pragma once

#include "core/appruntime.h"

#include <QCoroTask>
#include <QString>

class QQmlApplicationEngine;

// The start-up sequence of the main instance, step by step.
namespace Startup {

// Before any thread exists: glibc's allocator hands freed large blocks back
// to the system, keeps a few arenas, not one per thread that ever ran, and
// merges freed small blocks at once, not in a pause later.
void tuneMemoryAllocator();

// What a song change frees (the last file's probe and decoder, the records
// read for the next, the saved queue) stays resident in glibc's arenas, most
// of it, until a request of that size comes again; over an evening of songs
// that added up to MBs held for nothing. Once the changes settle, the free
// pages are handed back.
void trimMemoryAfterSongChanges();

// The steps of main before initApp; not guarded: a failure ends the program.
void initWindowEffect();
void initWindowManager();

// initApp: each step awaited in order; a throwing step ends initApp there,
// except the server-registry step, which is guarded by itself.
QCoro::Task<> initApp();

// Gives the root view its theme from the stored theme settings.
void attachThemeNotifier();

// Builds the root view and hands it the theme notifier and the window manager.
bool createRootView(QQmlApplicationEngine &engine);

// The whole of main after the application object exists.
QCoro::Task<> runMain(QQmlApplicationEngine *engine);

void restoreWindow();
void configureMainWindow();

Qt::ApplicationState onLifecycleMessage(Qt::ApplicationState state);
void installLifecycleHandler();

void onConnectivityChanged(ConnectivityType type);
void startConnectivityMonitor();

} // namespace Startup
