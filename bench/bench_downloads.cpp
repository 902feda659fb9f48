// The downloads page over a 10,000-task queue: from creating the page to the
// frame that shows its rows; the longest UI-loop event while a reload that
// changes every row is applied; the repaints under a 100 Hz progress feed
// from the runner. Then the automatic-download settings page over 1,000 song
// lists, to the frame that shows them.
#include "core/clock.h"
#include "benchlibrary.h"
#include "benchprobes.h"
#include "core/appruntime.h"
#include "core/appsettings.h"
#include "core/logging.h"
#include "data/downloadtaskqueries.h"
#include "data/librarydatabase.h"
#include "data/schema.h"
#include "data/songlistqueries.h"
#include "downloads/songdownload.h"
#include "servers/musicserversettings.h"
#include "ui/settings/autodownloadsettingsstate.h"
#include "ui/settings/downloadspagemodel.h"

#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>

#include <algorithm>
#include <cstdio>
#include <vector>
#include <functional>
#include <memory>

Q_IMPORT_QML_PLUGIN(VelloriaPlugin)

using namespace Qt::StringLiterals;

namespace {

constexpr int kTasks = 10'000;
constexpr int kSongLists = 1'000;
constexpr int kFeedHz = 100;
constexpr int kFeedSeconds = 3;

// Creates the page in the window and waits for the frame that shows what
// `ready` asks for; gives the page and the time from its creation.
std::unique_ptr<QObject> openPage(QQmlEngine &engine, QQuickWindow &window, const char *type,
                                  const std::function<bool(QObject *)> &ready, double *ms)
{
    QQmlComponent component(&engine);
    component.setData("import Velloria\n" + QByteArray(type) + " {}",
                      QUrl(u"qrc:/bench/page.qml"_s));
    QElapsedTimer opened;
    opened.start();
    std::unique_ptr<QObject> page(component.create());
    auto *item = qobject_cast<QQuickItem *>(page.get());
    if (!item) {
        std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
        std::exit(1);
    }
    item->setParentItem(window.contentItem());
    item->setSize(QSizeF(1000, 700));
    bool shown = false;
    const auto connection = QObject::connect(&window, &QQuickWindow::frameSwapped, &window, [&] {
        if (!shown && ready(page.get())) {
            shown = true;
            *ms = double(opened.nsecsElapsed()) / 1e6;
        }
    });
    runUntil([&] {
        window.update();
        return shown;
    });
    QObject::disconnect(connection);
    return page;
}

} // namespace

int main(int argc, char **argv)
{
    // As the app starts: local times read without a look at the zone file each.
    pinLocalTimeZone();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    MeteredLoop<QGuiApplication> app(argc, argv);
    AppLog::initLogger(QDir::tempPath() + u"/velloria-bench-log"_s);
    AppSettings::useFreshDefaultsForTests();
    QTemporaryDir dir;
    auto db = await(openLibraryDatabaseAt(dir.filePath(u"velloria.db"_s)));
    setLibraryDatabase(db);

    QList<DownloadTask> tasks;
    tasks.reserve(kTasks);
    const QDateTime start(QDate(2026, 1, 1), QTime(8, 0), Qt::UTC);
    for (int i = 0; i < kTasks; ++i) {
        DownloadTask task;
        task.id = u"s"_s + QString::number(i);
        task.title = u"Artist "_s + QString::number(i % 97) + u" - Song "_s + QString::number(i);
        task.suffix = u"flac"_s;
        task.createTime = start.addSecs(i);
        tasks << task;
    }
    await(insertDownloadTasks(tasks));

    QQmlEngine engine;
    QQuickWindow window;
    window.resize(1000, 700);
    showAndDrawOnce(window);

    DownloadsPageModel *model = nullptr;
    double openMs = 0;
    std::unique_ptr<QObject> page = openPage(
        engine, window, "DownloadsPage",
        [&model](QObject *p) {
            model = qobject_cast<DownloadsPageModel *>(
                p->property("downloadsModel").value<QObject *>());
            return model && model->rowCount() == kTasks;
        },
        &openMs);
    printFigure("downloads_open_10000", openMs, "ms", kTasks);

    // Every row changes status and the list is read again.
    await(pauseDownloadTasks());
    bool reloaded = false;
    QObject::connect(model, &DownloadsPageModel::reloaded, model, [&reloaded] { reloaded = true; });
    app.resetLongestEvent();
    model->reloadDownloadTaskList();
    runUntil([&reloaded] { return reloaded; });
    printFigure("downloads_reload_longest_block", app.longestEventMs(), "ms", kTasks);
    printFigure("downloads_reload_longest_block_cpu", app.longestEventCpuMs(), "ms", kTasks);

    // The runner's reports on one running task, a hundred a second.
    qint64 updates = 0;
    qint64 rowsRepainted = 0;
    QElapsedTimer fed;
    std::vector<qint64> repaintedAtMs;
    QObject::connect(model, &QAbstractItemModel::dataChanged, model,
                     [&](const QModelIndex &top, const QModelIndex &bottom) {
                         ++updates;
                         rowsRepainted += bottom.row() - top.row() + 1;
                         if (fed.isValid())
                             repaintedAtMs.push_back(fed.elapsed());
                     });
    // The page follows only a task it lists as running: the pause above
    // stopped them all, so this one runs again first.
    DownloadTask running = tasks.at(kTasks / 2);
    running.status = DownloadStatus::downloading;
    running.totalBytes = 40'000'000;
    await(updateDownloadTask(running));
    reloaded = false;
    model->reloadDownloadTaskList();
    runUntil([&reloaded] { return reloaded; });
    QTimer feed;
    feed.setTimerType(Qt::PreciseTimer);
    feed.setInterval(1000 / kFeedHz);
    QObject::connect(&feed, &QTimer::timeout, &feed, [&] {
        running.downloadedBytes += 4'000;
        AppRuntime::eventBus().post(DownloadTaskEvent(running));
    });
    updates = 0;
    rowsRepainted = 0;
    fed.start();
    feed.start();
    runUntil([&] { return fed.elapsed() >= kFeedSeconds * 1000; });
    feed.stop();
    // The most repaints that fall in any one second of the feed: a count over
    // the whole run would add the repaint at its very start to each second.
    qint64 busiestSecond = 0;
    for (size_t first = 0, last = 0; first < repaintedAtMs.size(); ++first) {
        while (last < repaintedAtMs.size() && repaintedAtMs[last] < repaintedAtMs[first] + 1000)
            ++last;
        busiestSecond = std::max<qint64>(busiestSecond, qint64(last - first));
    }
    printFigure("downloads_rebuilds_per_s", double(busiestSecond), "1/s", kTasks);
    printFigure("downloads_rows_repainted_per_update",
                updates ? double(rowsRepainted) / double(updates) : 0, "rows", kTasks);
    page.reset();

    for (int i = 0; i < kSongLists; ++i) {
        Playlist playlist;
        playlist.id = u"p"_s + QString::number(i);
        playlist.name = u"Song list "_s + QString::number(i);
        playlist.createTime = start.addSecs(i * 60);
        await(saveSongList(SongList(playlist)));
    }
    double autoMs = 0;
    page = openPage(
        engine, window, "AutoDownloadSettingsPage",
        [](QObject *p) {
            auto *state = qobject_cast<AutoDownloadSettingsState *>(
                p->property("downloadModel").value<QObject *>());
            return state && state->songLists().size() == kSongLists;
        },
        &autoMs);
    printFigure("auto_download_open_1000", autoMs, "ms", kSongLists);
    page.reset();
    setLibraryDatabase(nullptr);
    return 0;
}
