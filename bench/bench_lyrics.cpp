// Lyric handling at its sizes: a 1 MB lyric read, split and laid out, and the
// line lookup that runs at every reported position. Prints one "figure:" line
// per measurement (the median of several runs).

#include "core/clock.h"
#include "core/appsettings.h"
#include "lyrics/lyriclinetracker.h"
#include "lyricstext/lrctext.h"
#include "lyricstext/lyricbounds.h"
#include "lyricstext/lyricreadermodel.h"
#include "playback/playermanager.h"
#include "playback/playqueuemanager.h"
#include "servers/musicserversettings.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// Lines of mixed Latin and Chinese words, every third with a translation on a
// line of its own and every fifth with one in brackets, until the text holds
// `bytes` bytes of UTF-8.
QString makeLyric(qsizetype bytes)
{
    QString text = u"[ti:Bench]\n[ar:Velloria]\n"_s;
    qsizetype size = 0;
    qint64 time = 0;
    for (int i = 0; size < bytes; ++i) {
        time += 1000 + (i % 7) * 130;
        const QString tag = lyricTimeTag(time);
        QString line = tag + u"Line "_s + QString::number(i) + u" of the night we drove home 夜"_s;
        if (i % 5 == 0)
            line += u"【我们开车回家的夜晚】"_s;
        if (i % 3 == 0)
            line += u'\n' + tag + u"第 "_s + QString::number(i) + u" 行，我们开车回家的夜晚"_s;
        line += u'\n';
        size += line.toUtf8().size();
        text += line;
    }
    return text;
}

double medianMs(int runs, const std::function<void()> &work)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        work();
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

void figure(const char *name, double value, const char *unit)
{
    std::printf("figure: %s value=%.3f unit=%s\n", name, value, unit);
}

} // namespace

int main(int argc, char **argv)
{
    // As the app starts: local times read without a look at the zone file each.
    pinLocalTimeZone();
    QCoreApplication app(argc, argv);
    // The fresh defaults: what the tracker and the split read.
    AppSettings::setGroups(AppSettings::Groups{});
    AppSettings::setMusicServer(std::make_shared<MusicServerSettings>(
        u"bench"_s, u"Velloria"_s, u"bench"_s, u"PC"_s, u"bench"_s, QString()));
    constexpr int kRuns = 15;

    const QString lyric = makeLyric(1024 * 1024);
    std::printf("lyric: %lld bytes of UTF-8, %lld characters\n",
                static_cast<long long>(lyric.toUtf8().size()),
                static_cast<long long>(lyric.size()));

    qsizetype sink = 0;
    figure("parse_lrc_1mb", medianMs(kRuns, [&] { sink += parseLrc(lyric, true).second.size(); }),
           "ms");
    QStringList pair;
    figure("split_translation_1mb", medianMs(kRuns, [&] { pair = splitLyricTranslation(lyric); }),
           "ms");
    figure("reader_model_1mb",
           medianMs(kRuns, [&] { sink += LyricReaderModel(pair.value(0), pair.value(1)).size(); }),
           "ms");

    // A server's lyric of one 1 MB line: cut where it enters, then split as
    // the now-playing views ask for it.
    const QString oneLine = u"[00:01.000]"_s + QString(1024 * 1024, u'啊');
    figure(
        "bound_and_split_1mb_line",
        medianMs(kRuns,
                 [&] { sink += splitLyricTranslation(boundLyric(oneLine).text).value(0).size(); }),
        "ms");
    figure("bound_1mb_lyric", medianMs(kRuns, [&] { sink += boundLyric(lyric).text.size(); }),
           "ms");

    // 5,000 lines, looked up at positions spread over the whole song.
    QString fiveThousand;
    for (int i = 0; i < 5000; ++i)
        fiveThousand +=
            lyricTimeTag(qint64(i) * 1500 + 250) + u"line "_s + QString::number(i) + u'\n';
    const LyricReaderModel model = buildLyricReaderModel(splitLyricTranslation(fiveThousand));
    std::printf("model: %lld lines\n", static_cast<long long>(model.size()));
    std::vector<qint64> positions(1 << 16);
    for (qint64 &position : positions)
        position = QRandomGenerator::global()->bounded(qint64(5000) * 1500 + 5000);
    constexpr int kLookups = 1'000'000;
    const double ms = medianMs(kRuns, [&] {
        for (int i = 0; i < kLookups; ++i)
            sink += lineIndexAt(model, positions[size_t(i) & (positions.size() - 1)]);
    });
    figure("line_index_at_5000_lines", ms * 1000.0 / kLookups, "us");

    // The tracker at every reported position of a song with that lyric, ten a
    // second as the player reports them: the model is built once and found again.
    PlayerManager manager;
    QCoro::Task<> init = manager.initPlayerManager(); // nothing in it waits without outputs
    QueueItemData data;
    data.id = u"s"_s;
    data.title = u"Song"_s;
    data.details().parsedLyrics = splitLyricTranslation(fiveThousand);
    manager.queueManager().setState(
        QueueState({QueueItem(std::move(data))}, 0, {}, u"q"_s, PlayMode::all));
    LyricLineTracker tracker(manager);
    constexpr int kPositions = 75'000; // 7,500 s at 100 ms
    const double trackMs = medianMs(kRuns, [&] {
        for (int i = 1; i <= kPositions; ++i)
            tracker.trackCurrentLyricLine(
                PlayerType::local,
                PositionInfo{std::chrono::milliseconds(qint64(i) * 100), {}, {}});
    });
    if (!manager.initialized())
        std::printf("the player manager did not start\n");
    figure("track_position_5000_lines", trackMs * 1000.0 / kPositions, "us");

    std::printf("(checksum %lld)\n", static_cast<long long>(sink));
    return 0;
}
