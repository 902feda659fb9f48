/*
 * Steps the volume of the default sink by running pactl twice, once to read the percentage and
 * once to set the new one. Both directions share step(), where the sign of the argument chooses up
 * or down. If reading fails, a relative change is sent instead; without the program nothing
 * happens.
 */
#include "systemvolume.h"

#include "core/logging.h"

#include <QCoroProcess>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

const QString kDefaultSink = u"@DEFAULT_SINK@"_s;
constexpr std::chrono::milliseconds kPactlTimeout{3000};

} // namespace

QCoro::Task<> SystemVolume::stepUp()
{
    co_await step(1);
}

QCoro::Task<> SystemVolume::stepDown()
{
    co_await step(-1);
}

std::optional<int> SystemVolume::parseVolumePercent(const QString &output)
{
    static const QRegularExpression percent(u"(\\d+)%"_s);
    // The first percentage stands for all channels: "front-left: 32768 / 50% / -18.06 dB,
    // front-right: 26214 / 40%" gives 50, as 32768 has no percent sign right after it.
    const QRegularExpressionMatch match = percent.match(output);
    if (!match.hasMatch())
        return std::nullopt;
    return match.captured(1).toInt();
}

QCoro::Task<> SystemVolume::step(int direction)
{
    const QString program = QStandardPaths::findExecutable(u"pactl"_s);
    if (program.isEmpty()) {
        logDebug(u"未找到系统音量控制（pactl），跳过调整系统音量"_s);
        co_return;
    }
    const std::optional<QString> shown =
        co_await runPactl(program, QStringList() << u"get-sink-volume"_s << kDefaultSink);
    QString target;
    if (const std::optional<int> current = shown ? parseVolumePercent(*shown) : std::nullopt) {
        // A step up stops at full volume, as the desktop's keys do; beyond it
        // the sound server amplifies and distorts.
        const int stepped = *current + direction * stepPercent;
        // With a step of 5, 98 goes up to 100 and 3 goes down to 0. At 120 a step up keeps 120,
        // because the outer max stops it from lowering the volume to 100.
        const int next =
            direction > 0 ? std::max(*current, std::min(stepped, 100)) : std::max(stepped, 0);
        // Already at the limit, so no second process is started.
        if (next == *current)
            co_return;
        target = QString::number(next) + u'%';
    } else {
        // An older pactl cannot read the volume: a relative step then.
        target = (direction > 0 ? u"+"_s : u"-"_s) + QString::number(stepPercent) + u'%';
    }
    // Success is a present result, even if its text is empty.
    if (!co_await runPactl(program, QStringList()
                                        << u"set-sink-volume"_s << kDefaultSink << target))
        logWarning(u"调整系统音量失败："_s + target);
}

QCoro::Task<std::optional<QString>> SystemVolume::runPactl(QString program, QStringList arguments)
{
    QProcess process;
    // Error output stays apart, so it cannot mix with the text that is parsed for a percentage.
    process.setProcessChannelMode(QProcess::SeparateChannels);
    auto coProcess = qCoro(process);
    if (!co_await coProcess.start(program, arguments, QIODevice::ReadOnly, kPactlTimeout))
        co_return std::nullopt;
    // False also for a process that was done before the wait began.
    if (!co_await coProcess.waitForFinished(kPactlTimeout) &&
        process.state() != QProcess::NotRunning) {
        // The process is a local object, so it is ended and waited for before it is destroyed.
        // This wait blocks the thread, unlike the awaited ones.
        process.kill();
        process.waitForFinished(int(kPactlTimeout.count()));
        co_return std::nullopt;
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        co_return std::nullopt;
    co_return QString::fromUtf8(process.readAllStandardOutput());
}
