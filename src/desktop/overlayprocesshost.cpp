/*
 * Runs the desktop lyric window as a child process and feeds it through its standard input.
 * showOverlay starts it with the title as last argument, shareData writes one line per message,
 * and closeOverlay ends it by closing the input, with a kill if that takes too long. m_process
 * marks the current child: clearing it before an intended end is how the exit handler tells that
 * end from an unexpected one.
 */
#include "overlayprocesshost.h"

#include "core/logging.h"

#include <QCoroProcess>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace {

constexpr int startTimeoutMs = 5000;
constexpr int exitTimeoutMs = 3000;

} // namespace

OverlayProcessHost::OverlayProcessHost(QString program, QStringList arguments, QObject *parent)
    : QObject(parent), m_program(std::move(program)), m_arguments(std::move(arguments))
{
}

OverlayProcessHost::~OverlayProcessHost()
{
    if (!m_process)
        return;
    QProcess *process = m_process;
    // Cut off first, so the exit handler does not run on a host that is being destroyed.
    process->disconnect(this);
    process->closeWriteChannel();
    // Blocks for up to 3 seconds, and for up to 3 more after the kill.
    if (!process->waitForFinished(exitTimeoutMs)) {
        process->kill();
        process->waitForFinished(exitTimeoutMs);
    }
}

bool OverlayProcessHost::running() const
{
    return m_process && m_process->state() != QProcess::NotRunning;
}

qint64 OverlayProcessHost::processId() const
{
    return m_process ? m_process->processId() : 0;
}

QCoro::Task<bool> OverlayProcessHost::checkPermission()
{
    co_return QFileInfo(m_program).isExecutable();
}

QCoro::Task<bool> OverlayProcessHost::showOverlay(QString title)
{
    // A process that is still starting counts as running, so a second call returns true at once
    // without using its title.
    if (running())
        co_return true;
    auto *process = new QProcess(this);
    m_process = process;
    process->setProgram(m_program);
    process->setArguments(m_arguments + QStringList{title});
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    connect(process, &QProcess::finished, this, [this, process](int code) {
        // False only for a child that closeOverlay has not already taken out.
        if (m_process != process)
            return;
        logWarning(u"桌面歌词窗口意外退出："_s + QString::number(code));
        m_process = nullptr;
        process->deleteLater();
        notifyClosed();
    });
    QPointer<OverlayProcessHost> self = this;
    QPointer<QProcess> guard = process;
    const bool started = co_await qCoro(process).start(QIODevice::ReadWrite,
                                                       std::chrono::milliseconds(startTimeoutMs));
    // Host or process may have been deleted during the wait, so neither may be touched before this
    // check.
    if (!self || !guard)
        co_return false;
    if (!started) {
        logError(u"启动桌面歌词窗口失败："_s + process->errorString());
        m_process = nullptr;
        process->deleteLater();
        co_return false;
    }
    co_return true;
}

QCoro::Task<> OverlayProcessHost::closeOverlay()
{
    QPointer<QProcess> process = m_process;
    if (!process)
        co_return;
    // Taken out first, so its end is not mistaken for a crash.
    m_process = nullptr;
    process->closeWriteChannel();
    if (process->state() != QProcess::NotRunning)
        co_await qCoro(process.data()).waitForFinished(exitTimeoutMs);
    // Checked again because the process may have been deleted during the wait.
    if (process && process->state() != QProcess::NotRunning) {
        logWarning(u"桌面歌词窗口未按时退出，强制结束"_s);
        process->kill();
        co_await qCoro(process.data()).waitForFinished(exitTimeoutMs);
    }
    if (process)
        process->deleteLater();
}

void OverlayProcessHost::shareData(const QByteArray &json)
{
    if (!running())
        return;
    m_process->write(json);
    // The line break ends the message, so the JSON itself must not contain a raw one.
    m_process->write("\n", 1);
}
