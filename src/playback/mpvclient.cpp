/*
 * Wraps one libmpv handle, which is created on the first request, and turns its asynchronous
 * replies into futures. A request reserves an id, passes it to libmpv as reply data and gets its
 * future from sent(). Replies come back through wakeup(), which runs on libmpv's thread and queues
 * drain() on the object's own thread; drain() settles the matching entry in m_pending and passes
 * other events to the handler. Options and observed properties given before the start are held
 * back until the handle exists.
 */
#include "mpvclient.h"

#include "core/logging.h"

#include <QCoroFuture>
#include <QPointer>
#include <QPromise>

#include "playback/mpvapi.h"

#include <clocale>

using namespace Qt::StringLiterals;

namespace {

// Finds the playlist entry id in a command's result map. Zero stands for no id, as with commands
// that return none; the format is tested before the union is read.
qint64 entryIdOf(const mpv_node &result)
{
    if (result.format != MPV_FORMAT_NODE_MAP || !result.u.list)
        return 0;
    const mpv_node_list &map = *result.u.list;
    for (int i = 0; i < map.num; ++i) {
        if (qstrcmp(map.keys[i], "playlist_entry_id") == 0 &&
            map.values[i].format == MPV_FORMAT_INT64)
            return map.values[i].u.int64;
    }
    return 0;
}

} // namespace

MpvClient::MpvClient(const Options &options, QObject *parent) : QObject(parent), m_options(options)
{
}

MpvClient::~MpvClient()
{
    if (m_handle) {
        // After this returns libmpv no longer calls into this object.
        m_api->setWakeupCallback(m_handle, nullptr, nullptr);
        m_api->terminateDestroy(m_handle);
        m_handle = nullptr;
    }
    // Requests still open are finished with an error, so a coroutine awaiting one is not left
    // suspended. Their reply handlers are not run.
    for (const Pending &pending : std::as_const(m_pending)) {
        pending.promise->addResult(MPV_ERROR_UNINITIALIZED);
        pending.promise->finish();
    }
}

bool MpvClient::ensureStarted()
{
    // Only the first call tries to start. If that fails, later calls return false at once and
    // their requests end with MPV_ERROR_UNINITIALIZED.
    if (std::exchange(m_startTried, true))
        return m_handle != nullptr;
    m_api = mpvApi();
    if (m_api) {
        m_handle = m_api->create();
        if (!m_handle) {
            // libmpv refuses any numeric locale but C.
            std::setlocale(LC_NUMERIC, "C");
            m_handle = m_api->create();
        }
    }
    if (!m_handle) {
        logError(u"创建播放器失败"_s);
        return false;
    }
    // Options are set between create and initialize, since some take effect only there. A rejected
    // one is logged and the start goes on.
    for (const auto &[name, value] : std::as_const(m_options)) {
        const int result = m_api->setOptionString(m_handle, name.constData(), value.constData());
        if (result < 0)
            logWarning(u"播放器选项无效："_s + QString::fromUtf8(name) + u'=' +
                       QString::fromUtf8(value) + u"，"_s + errorText(result));
    }
    m_options.clear();
    if (m_api->initialize(m_handle) < 0) {
        logError(u"初始化播放器失败：libmpv"_s);
        m_api->terminateDestroy(m_handle);
        m_handle = nullptr;
        return false;
    }
    m_api->requestLogMessages(m_handle, "warn");
    m_api->setWakeupCallback(m_handle, &MpvClient::wakeup, this);
    // Properties observed before the start were only noted down; they are registered now that
    // there is a handle.
    for (const Observed &observed : std::as_const(m_observed))
        m_api->observeProperty(m_handle, observed.id, observed.name, mpv_format(observed.format));
    m_observed.clear();
    return true;
}

void MpvClient::setEventHandler(std::function<void(const mpv_event &)> handler)
{
    m_handler = std::move(handler);
}

void MpvClient::observe(quint64 id, const char *name, int format)
{
    // Before the first start attempt the request is kept for ensureStarted(). After a failed one
    // it is dropped, as no event can come.
    if (m_handle)
        m_api->observeProperty(m_handle, id, name, mpv_format(format));
    else if (!m_startTried)
        m_observed.append(Observed{id, name, format});
}

void MpvClient::observeDouble(quint64 id, const char *name)
{
    observe(id, name, MPV_FORMAT_DOUBLE);
}

void MpvClient::observeFlag(quint64 id, const char *name)
{
    observe(id, name, MPV_FORMAT_FLAG);
}

void MpvClient::wakeup(void *context)
{
    // libmpv's thread: only queue the drain, once until it has run.
    auto *self = static_cast<MpvClient *>(context);
    // exchange() returns the old value, so of several wakeups before a drain only the first queues
    // a call.
    if (!self->m_drainQueued.exchange(true))
        QMetaObject::invokeMethod(self, &MpvClient::drain, Qt::QueuedConnection);
}

void MpvClient::drain()
{
    // Cleared before the events are read: a wakeup during the loop then queues another drain.
    // Clearing it afterwards could swallow that wakeup and leave an event unread.
    m_drainQueued.store(false);
    // A handler run from the loop may delete this client, so the pointer is tested before each
    // pass, ahead of m_handle.
    const QPointer<MpvClient> alive(this);
    while (alive && m_handle) {
        // A timeout of 0 never blocks; an empty queue yields MPV_EVENT_NONE. The event is valid
        // only until the next waitEvent call, so a handler must copy what it wants to keep.
        const mpv_event *event = m_api->waitEvent(m_handle, 0);
        if (event->event_id == MPV_EVENT_NONE)
            break;
        // An exception from a handler is logged here and the loop goes on with the next event,
        // instead of the exception reaching Qt's event loop.
        try {
            switch (event->event_id) {
            case MPV_EVENT_COMMAND_REPLY: {
                const auto *reply = static_cast<const mpv_event_command *>(event->data);
                settle(event->reply_userdata, event->error, reply ? entryIdOf(reply->result) : 0);
                break;
            }
            case MPV_EVENT_SET_PROPERTY_REPLY:
                settle(event->reply_userdata, event->error, 0);
                break;
            case MPV_EVENT_LOG_MESSAGE: {
                const auto *message = static_cast<const mpv_event_log_message *>(event->data);
                logDebug(u"播放器："_s + QString::fromUtf8(message->prefix) + u": "_s +
                         QString::fromUtf8(message->text).trimmed());
                break;
            }
            default:
                if (m_handler)
                    m_handler(*event);
            }
        } catch (const std::exception &e) {
            logError(u"处理播放器事件失败："_s + QString::fromUtf8(e.what()));
        }
    }
}

// The entry is stored before the request is sent, so both a reply and an immediate refusal find it
// under its id.
quint64 MpvClient::reserve(ReplyHandler onReply)
{
    const quint64 id = ++m_nextReply;
    auto promise = std::make_shared<QPromise<int>>();
    promise->start();
    m_pending.insert(id, Pending{std::move(promise), std::move(onReply)});
    return id;
}

QFuture<int> MpvClient::sent(quint64 id, int result)
{
    // The future is taken first because settle() removes the entry. A negative result means libmpv
    // refused the request and will send no reply, so it is settled here; onReply then runs before
    // the caller has the future.
    QFuture<int> future = m_pending.value(id).promise->future();
    if (result < 0)
        settle(id, result, 0);
    return future;
}

void MpvClient::settle(quint64 id, int error, qint64 entryId)
{
    // take() removes the entry, so a request is settled at most once, and an unknown id yields a
    // null promise and is ignored.
    const Pending pending = m_pending.take(id);
    if (!pending.promise)
        return;
    // The handler runs before the future finishes, so code awaiting the future already sees what
    // the handler changed.
    if (pending.onReply)
        pending.onReply(error, entryId);
    pending.promise->addResult(error);
    pending.promise->finish();
}

QFuture<int> MpvClient::command(const QList<QByteArray> &args, ReplyHandler onReply)
{
    QList<const char *> argv;
    for (const QByteArray &arg : args)
        argv.append(arg.constData());
    // libmpv finds the end of the arguments by the null pointer. The strings belong to args, which
    // outlives the call.
    argv.append(nullptr);
    const quint64 id = reserve(std::move(onReply));
    return sent(id, ensureStarted() ? m_api->commandAsync(m_handle, id, argv.data())
                                    : MPV_ERROR_UNINITIALIZED);
}

// Sends loadfile with named arguments, so it does not depend on their position. The nodes only
// point at the local buffers, which must therefore stay in scope until the call returns.
QFuture<int> MpvClient::loadfile(const QByteArray &url, const QByteArray &flags,
                                 std::optional<PlayerDuration> start, ReplyHandler onReply)
{
    char nameKey[] = "name";
    char urlKey[] = "url";
    char flagsKey[] = "flags";
    char optionsKey[] = "options";
    char *keys[] = {nameKey, urlKey, flagsKey, optionsKey};
    char command[] = "loadfile";
    QByteArray urlText = url;
    QByteArray flagText = flags;
    char startKey[] = "start";
    char *optionKeys[] = {startKey};
    QByteArray startText = start ? secondsText(*start) : QByteArray();
    mpv_node startValue;
    startValue.format = MPV_FORMAT_STRING;
    startValue.u.string = startText.data();
    mpv_node_list options{1, &startValue, optionKeys};
    mpv_node values[4];
    values[0].format = MPV_FORMAT_STRING;
    values[0].u.string = command;
    values[1].format = MPV_FORMAT_STRING;
    values[1].u.string = urlText.data();
    values[2].format = MPV_FORMAT_STRING;
    values[2].u.string = flagText.data();
    values[3].format = MPV_FORMAT_NODE_MAP;
    values[3].u.list = &options;
    // Without a start position the count is 3, which leaves out the options map. With 90 s, all
    // four go out and the map holds start=90.000000.
    mpv_node_list list{start ? 4 : 3, values, keys};
    mpv_node args;
    args.format = MPV_FORMAT_NODE_MAP;
    args.u.list = &list;
    const quint64 id = reserve(std::move(onReply));
    return sent(id, ensureStarted() ? m_api->commandNodeAsync(m_handle, id, &args)
                                    : MPV_ERROR_UNINITIALIZED);
}

QFuture<int> MpvClient::setString(const char *name, const QByteArray &value)
{
    const quint64 id = reserve({});
    QByteArray text = value;
    // For the string format libmpv expects the address of a char pointer, not the text itself. It
    // copies the value during the call, so a local is enough.
    char *data = text.data();
    return sent(id, ensureStarted() ? m_api->setPropertyAsync(m_handle, id, name, MPV_FORMAT_STRING,
                                                              static_cast<void *>(&data))
                                    : MPV_ERROR_UNINITIALIZED);
}

QFuture<int> MpvClient::setFlag(const char *name, bool value)
{
    const quint64 id = reserve({});
    // MPV_FORMAT_FLAG is read as an int, so the address of the bool itself would not do.
    int flag = value ? 1 : 0;
    return sent(id, ensureStarted()
                        ? m_api->setPropertyAsync(m_handle, id, name, MPV_FORMAT_FLAG, &flag)
                        : MPV_ERROR_UNINITIALIZED);
}

QFuture<int> MpvClient::setDouble(const char *name, double value)
{
    const quint64 id = reserve({});
    double number = value;
    return sent(id, ensureStarted()
                        ? m_api->setPropertyAsync(m_handle, id, name, MPV_FORMAT_DOUBLE, &number)
                        : MPV_ERROR_UNINITIALIZED);
}

// Both parameters are taken by value, so they live in the coroutine frame while it is suspended. A
// negative reply becomes an MpvError whose text starts with what.
QCoro::Task<> MpvClient::check(QFuture<int> reply, QByteArray what)
{
    const int error = co_await reply;
    if (error < 0)
        throw MpvError(what.toStdString() + ": " + errorText(error).toStdString());
}

QString MpvClient::errorText(int error)
{
    // A code without libmpv is that of a request it never saw.
    const MpvApi *api = mpvApi();
    return api ? QString::fromUtf8(api->errorString(error))
               : u"libmpv could not be loaded (error %1)"_s.arg(error);
}

// Turns microseconds into plain decimal seconds: a count of 1500000 gives 1.500000. The f format
// avoids exponents, and QByteArray::number() ignores the locale, so the separator stays a point.
QByteArray MpvClient::secondsText(PlayerDuration position)
{
    return QByteArray::number(double(position.count()) / 1e6, 'f', 6);
}
