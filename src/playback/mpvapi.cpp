/*
 * Binds libmpv at run time into one static table of function pointers. The first mpvApi() call
 * runs open(), which loads the library and has resolve() look up one symbol after another; callers
 * get the full table or null, never a partly filled one.
 */
#include "mpvapi.h"

#include "core/logging.h"

#include <dlfcn.h>

using namespace Qt::StringLiterals;

namespace {

// Function is deduced from the slot, so the symbol is cast to the signature that the libmpv header
// declares for it.
template <typename Function> bool resolve(void *library, const char *name, Function &slot)
{
    slot = reinterpret_cast<Function>(dlsym(library, name));
    if (!slot)
        logError(u"播放器库缺少函数："_s + QString::fromLatin1(name));
    return slot != nullptr;
}

const MpvApi *open()
{
    // RTLD_NOW: a library that cannot be bound fails here, not in the middle
    // of playing.
    void *library = dlopen(VELLORIA_MPV_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        // dlerror() clears the message it returns, so it is read once and kept; it may also be
        // null.
        const char *reason = dlerror();
        logError(u"加载播放器库失败："_s + QString::fromLocal8Bit(reason ? reason : ""));
        return nullptr;
    }
    static MpvApi api;
    // The chain stops at the first missing function, so one name is logged and the slots after it
    // stay null.
    const bool complete = resolve(library, "mpv_create", api.create) &&
                          resolve(library, "mpv_set_option_string", api.setOptionString) &&
                          resolve(library, "mpv_initialize", api.initialize) &&
                          resolve(library, "mpv_terminate_destroy", api.terminateDestroy) &&
                          resolve(library, "mpv_request_log_messages", api.requestLogMessages) &&
                          resolve(library, "mpv_set_wakeup_callback", api.setWakeupCallback) &&
                          resolve(library, "mpv_observe_property", api.observeProperty) &&
                          resolve(library, "mpv_wait_event", api.waitEvent) &&
                          resolve(library, "mpv_command_async", api.commandAsync) &&
                          resolve(library, "mpv_command_node_async", api.commandNodeAsync) &&
                          resolve(library, "mpv_set_property_async", api.setPropertyAsync) &&
                          resolve(library, "mpv_error_string", api.errorString);
    // Never closed: libmpv's threads may outlive the player that started them.
    return complete ? &api : nullptr;
}

} // namespace

const MpvApi *mpvApi()
{
    // Thread-safe, and tried once: a missing library is reported once.
    static const MpvApi *const api = open();
    return api;
}
