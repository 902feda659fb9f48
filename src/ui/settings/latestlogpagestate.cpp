/*
 * Loads the end of the newest log file into the page without blocking the event loop. load starts
 * a coroutine that takes the folder from the page, finds and reads the file off the loop, then
 * comes back to set the text, show a toast or log an error.
 */
#include "latestlogpagestate.h"

#include "core/localization.h"
#include "core/logging.h"
#include "core/logtail.h"
#include "core/offloop.h"
#include "core/tasks.h"
#include "ui/overlay/modaloverlaynotifier.h"

using namespace Qt::StringLiterals;

namespace {

// An empty file name means no log was found; a name without a tail means the file could not be
// read as text.
struct LatestLog {
    QString file;
    std::optional<LogTail> tail;
};

} // namespace

LatestLogPageState::LatestLogPageState(QObject *parent)
    : QObject(parent), m_logDir(AppLog::logDir())
{
}

void LatestLogPageState::setText(const QString &text)
{
    if (text != m_text) {
        m_text = text;
        Q_EMIT textChanged();
    }
    // Emitted even when the text is unchanged, so that loading again still scrolls the view.
    Q_EMIT loaded();
}

void LatestLogPageState::load()
{
    fireAndForget(loadLatestLog(QPointer<LatestLogPageState>(this)), u"读取日志失败："_s);
}

QCoro::Task<> loadLatestLog(QPointer<LatestLogPageState> page)
{
    if (!page)
        co_return;
    // Copied out beforehand, so the read does not touch the page from off the loop.
    const QString dir = page->logDir();
    auto read = [dir] {
        LatestLog latest;
        latest.file = dir.isEmpty() ? QString() : latestLogFile(dir);
        if (!latest.file.isEmpty())
            latest.tail = readLogTail(latest.file);
        return latest;
    };
    const LatestLog latest = co_await runOffLoop(read);
    // The page may have been destroyed during the read, so the weak pointer is checked again.
    if (!page)
        co_return;
    if (latest.file.isEmpty()) {
        if (ModalOverlayNotifier *overlay = page->overlay())
            overlay->closeOverlayWithInfoToast(pickText(u"没有日志文件"_s, u"No log file"_s));
        co_return;
    }
    if (!latest.tail) {
        logError(u"读取日志失败：无法按 UTF-8 读取 "_s + latest.file);
        co_return;
    }
    page->setText(latest.tail->text);
}
