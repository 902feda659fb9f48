#pragma once

#include "playback/playertypes.h"

#include <QByteArray>
#include <QCoroTask>
#include <QFuture>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

struct mpv_handle;
struct mpv_event;
template <typename T> class QPromise;

// A request libmpv refused or failed.
class MpvError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct MpvApi;

// One libmpv instance, driven from the loop that owns this object: libmpv's
// own thread only wakes us, and the events are read here, in order. Requests
// go out asynchronously and are carried out in the order sent; each reply is
// an error code, 0 or one of libmpv's negative codes (also when the client is
// gone before the reply came).
//
// libmpv is opened and started with the first request, not before: an app
// that starts with nothing to play holds none of it.
class MpvClient : public QObject {
    Q_OBJECT
public:
    using Options = QList<QPair<QByteArray, QByteArray>>;
    // Called with the reply's error code and, for a load, the new entry's id,
    // while the events are read: before any event that came after the reply.
    using ReplyHandler = std::function<void(int error, qint64 entryId)>;

    explicit MpvClient(const Options &options, QObject *parent = nullptr);
    ~MpvClient() override;

    // False once libmpv could not be started (at the first request); every
    // request then fails.
    bool isValid() const { return !m_startTried || m_handle != nullptr; }

    // Every event but the replies.
    void setEventHandler(std::function<void(const mpv_event &)> handler);
    // Observed from the start on; the first values come once libmpv runs.
    void observeDouble(quint64 id, const char *name);
    void observeFlag(quint64 id, const char *name);

    QFuture<int> command(const QList<QByteArray> &args, ReplyHandler onReply = {});
    // "loadfile" with named arguments, whose meaning does not depend on the
    // libmpv version; `start` opens the file at that position.
    QFuture<int> loadfile(const QByteArray &url, const QByteArray &flags,
                          std::optional<PlayerDuration> start, ReplyHandler onReply = {});
    QFuture<int> setString(const char *name, const QByteArray &value);
    QFuture<int> setFlag(const char *name, bool value);
    QFuture<int> setDouble(const char *name, double value);

    // Waits for a reply; a failed one throws MpvError naming `what`.
    static QCoro::Task<> check(QFuture<int> reply, QByteArray what);
    static QString errorText(int error);
    static QByteArray secondsText(PlayerDuration position);

private:
    // Opens and starts libmpv on the first call; false when it could not.
    bool ensureStarted();
    void observe(quint64 id, const char *name, int format);
    static void wakeup(void *context);
    void drain();
    quint64 reserve(ReplyHandler onReply);
    // The reply of a request just sent; settled at once when libmpv refused it.
    QFuture<int> sent(quint64 id, int result);
    void settle(quint64 id, int error, qint64 entryId);

    Options m_options;
    struct Observed {
        quint64 id;
        const char *name; // a string literal, so it outlives the wait
        int format;
    };
    QList<Observed> m_observed; // until libmpv runs
    bool m_startTried = false;
    const MpvApi *m_api = nullptr;
    mpv_handle *m_handle = nullptr;
    std::atomic_bool m_drainQueued{false};
    std::function<void(const mpv_event &)> m_handler;
    quint64 m_nextReply = 0;
    struct Pending {
        std::shared_ptr<QPromise<int>> promise;
        ReplyHandler onReply;
    };
    QHash<quint64, Pending> m_pending;
};
