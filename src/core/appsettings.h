#pragma once

#include <functional>

class Debouncer;

// Holder of every persisted settings group for the life of the process.
// The groups themselves are added with the settings store.
class AppSettings {
public:
    static int configVersion();
    static void setConfigVersion(int version);

    // The play-queue save behind a trailing debounce of 1 s.
    static Debouncer &saveQueueDebounced();
    // The queue save itself is installed by the playback engine.
    static void setQueueSaver(std::function<void()> saver);
};
