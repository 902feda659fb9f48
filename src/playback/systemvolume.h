#pragma once

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <optional>

// The system's output volume, which the volume keys change (the player's own
// volume stays as it is). On this system it is the sound server's default
// output, changed through `pactl`; without it the steps do nothing.
class SystemVolume {
public:
    // One step of the desktop's own volume keys.
    static constexpr int stepPercent = 5;

    QCoro::Task<> stepUp();
    QCoro::Task<> stepDown();

    // The first percentage of what `pactl get-sink-volume` printed; none without one.
    static std::optional<int> parseVolumePercent(const QString &output);

private:
    QCoro::Task<> step(int direction);
    // Runs pactl; none when it failed or did not finish in time.
    static QCoro::Task<std::optional<QString>> runPactl(QString program, QStringList arguments);
};
