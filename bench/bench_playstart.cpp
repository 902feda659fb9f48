// How long a song takes to start: from the play call (a new queue, as a tap
// on a song starts it) to the first playback position past zero, once from a
// file already in the audio cache and once through the caching source from a
// server on loopback. The null audio output stands in for a sound device,
// which this machine lacks; it keeps real time, so the figures include what
// libmpv buffers before it reports a position, and a device adds its own
// latency on top. Prints one "figure:" line per measurement.

#include "core/clock.h"
#include "logcapture.h"
#include "playback/localplayback.h"
#include "playback/localplayer.h"
#include "playback/playermanager.h"
#include "playback/playqueuemanager.h"
#include "playbackfakes.h"
#include "playbackworld.h"
#include "testenvironment.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

constexpr int kRounds = 15;

// Milliseconds from the play call to the first position past zero; -1 when
// none came within 10 s.
double timeToSound(PlayerManager &manager, const QueueItem &song)
{
    auto *output = static_cast<LocalPlayer *>(manager.playerFor());
    QEventLoop loop;
    QElapsedTimer clock;
    double elapsed = -1;
    const QMetaObject::Connection heard = QObject::connect(
        &output->events(), &PlayerEvents::position, &loop, [&](const PositionInfo &info) {
            if (elapsed < 0 && info.position > PlayerDuration(0)) {
                elapsed = double(clock.nsecsElapsed()) / 1e6;
                loop.quit();
            }
        });
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    auto context = std::make_shared<RecordingViewContext>();
    clock.start();
    auto started = manager.queueManager().replaceQueueAndPlay(
        context, QueueState({song}, 0, {}, u"bench"_s + song->id, PlayMode::all));
    if (elapsed < 0)
        loop.exec();
    QObject::disconnect(heard);
    QCoro::waitFor(std::move(started));
    QCoro::waitFor(output->pause());
    return elapsed;
}

void report(const char *name, std::vector<double> samples)
{
    std::sort(samples.begin(), samples.end());
    std::printf("figure: %s_median value=%.1f unit=ms n=%d\n", name, samples[samples.size() / 2],
                int(samples.size()));
    std::printf("figure: %s_max value=%.1f unit=ms n=%d\n", name, samples.back(),
                int(samples.size()));
}

} // namespace

int main(int argc, char **argv)
{
    // As the app starts: local times read without a look at the zone file each.
    pinLocalTimeZone();
    TestEnvironment::setUp();
    QCoreApplication app(argc, argv);
    app.setApplicationName(u"velloria"_s);
    LogCapture log;
    PlaybackWorld world;
    PlayerManager manager;
    installLocalPlayback(manager, testPlayerOptions(true));
    QCoro::waitFor(manager.initPlayerManager());
    const QByteArray tone = toneBytes(u"wav"_s, 2.0);

    // The first start also starts the caching proxy and opens the audio
    // output: shown on its own, and kept out of the rounds.
    const QueueItem first = world.addSong(u"first"_s, u"wav"_s, tone, 2);
    const double cold = timeToSound(manager, first);

    std::vector<double> cached;
    std::vector<double> streamed;
    for (int round = 0; round < kRounds; ++round) {
        const QString id = QString::number(round);
        const QueueItem local = world.addSong(u"cached"_s + id, u"wav"_s, tone, 2);
        QFile file(world.cacheFile(u"cached"_s + id + u".wav"_s));
        QDir().mkpath(QFileInfo(file).path());
        if (!file.open(QIODevice::WriteOnly) || file.write(tone) != tone.size())
            return 1;
        file.close();
        const QueueItem remote = world.addSong(u"streamed"_s + id, u"wav"_s, tone, 2);
        const double fromCache = timeToSound(manager, local);
        const double fromServer = timeToSound(manager, remote);
        if (fromCache < 0 || fromServer < 0) {
            std::fprintf(stderr, "no position came\n");
            return 1;
        }
        cached.push_back(fromCache);
        streamed.push_back(fromServer);
    }
    if (world.server().requestsTo(u"/stream/cached0"_s).size() != 0) {
        std::fprintf(stderr, "the cached song went to the server\n");
        return 1;
    }
    std::printf("figure: play_start_first_streamed value=%.1f unit=ms\n", cold);
    report("play_start_cached", cached);
    report("play_start_streamed", streamed);
    return 0;
}
