// Renders the main window at every route of the route table, and the shared
// dialogs over a page, in the light and the dark theme, into PNG files for a
// person to look at:
//   velloria-screenshots --out DIR --kind subsonic --url URL --user U --password P
// It starts the app as `main` does (settings, logs and the database in the XDG
// folders of the environment), signs in to the server and syncs its library
// when no server is configured yet, then goes to each route in turn. Run it
// through tools/screenshots.sh, which gives it a fake server and Xvfb.

#include "artistpictures.h"
#include "browsepictures.h"
#include "searchpictures.h"
#include "core/clock.h"
#include "dialogpictures.h"
#include "helppagespictures.h"
#include "homepictures.h"
#include "loginpictures.h"
#include "menuspictures.h"
#include "nowplayingpictures.h"
#include "playerbarpictures.h"
#include "servers/serverruntime.h"

#include "core/appsettings.h"
#include "core/logging.h"
#include "core/secretstore.h"
#include "core/secretvault.h"
#include "data/albumqueries.h"
#include "data/albumrecords.h"
#include "data/encodings.h"
#include "data/songqueries.h"
#include "lyricsinfopictures.h"
#include "playpictures.h"
#include "servers/librarysyncer.h"
#include "servers/musicserversettings.h"
#include "servers/serverlogincontroller.h"
#include "settingspictures.h"
#include "shellpictures.h"
#include "songlistpagepictures.h"
#include "songinfopictures.h"
#include "songlistpictures.h"
#include "songmenupictures.h"
#include "startup.h"
#include "storagepictures.h"
#include "toolpictures.h"
#include "ui/appstate/homedatanotifier.h"
#include "ui/library/artistopening.h"
#include "ui/shell/routequery.h"
#include "ui/shell/router.h"
#include "ui/shell/routetable.h"
#include "ui/theme/themenotifier.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QMetaEnum>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QtQml/qqmlextensionplugin.h>

#include <functional>

#include <QCoroSignal>
#include <QCoroTask>
#include <QCoroTimer>

#include <clocale>
#include <cstdio>
#include <memory>

// The macro refers to the plugin class by name, so a static link keeps it and the QML engine can
// find the module's types. It has to stand at global scope, outside the namespace below.
Q_IMPORT_QML_PLUGIN(VelloriaPlugin)

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// Filled from the command line by `main`, which refuses an empty `out` or `url` and an unknown
// kind; `user` and `password` may be empty. Everything but `out` is used only when no server is
// configured yet.
struct Options {
    QString out;
    MusicServerType kind = MusicServerType::subsonic;
    QString url;
    QString user;
    QString password;
};

// Compares the name with the enum's own key names, ignoring case, so "Subsonic" and "subsonic"
// both give MusicServerType::subsonic. An empty or unknown name gives nullopt, which `main`
// answers with the help text.
std::optional<MusicServerType> kindNamed(const QString &name)
{
    const QMetaEnum kinds = QMetaEnum::fromType<MusicServerType>();
    for (int i = 0; i < kinds.keyCount(); ++i)
        if (name.compare(QLatin1StringView(kinds.key(i)), Qt::CaseInsensitive) == 0)
            return MusicServerType(kinds.value(i));
    return std::nullopt;
}

// The file name of a route: "/" is "home", "settings/theme" "settings_theme".
QString pictureName(const RouteDefinition &route)
{
    // Taken out first, because the steps below would strip "/" down to an empty name.
    if (route.path == u"/"_s)
        return u"home"_s;
    // "search/:keyword" loses its colon and becomes "search_keyword". Leading slashes go before
    // the others are replaced, so a name never starts with an underscore from them. Two routes
    // that reduce to one name would overwrite each other's picture.
    QString name = route.path;
    name.remove(u':');
    while (name.startsWith(u'/'))
        name.remove(0, 1);
    name.replace(u'/', u'_');
    return name;
}

// Where each route is opened: its path, or a location with the arguments its
// page reads, taken from the synced library. A page that needs other
// arguments to show something adds them here.
QCoro::Task<QList<std::pair<QString, QString>>> sampleLocations()
{
    const QList<LibrarySong> songs = co_await getAllLibrarySongs(SortType::addTimeAsc);
    // Stays empty when the library has no songs. The branches that need a song are then passed
    // over and those routes open at their bare path, while search falls back to the word "love".
    const std::optional<LibrarySong> song =
        songs.isEmpty() ? std::nullopt : std::optional<LibrarySong>(songs.first());
    QList<std::pair<QString, QString>> locations;
    for (const RouteDefinition &route : appRouteTable()) {
        // Paths in the table may or may not start with a slash; a location gets one either way.
        QString location = route.path.startsWith(u'/') ? route.path : u"/"_s + route.path;
        // Searches for the first word of the title, so "Blue Sky" opens /search/Blue and finds at
        // least something likely. Percent encoding keeps a slash or question mark in the word from
        // being read as part of the location.
        if (route.path == u"search/:keyword"_s) {
            location = u"/search/"_s + QString::fromLatin1(QUrl::toPercentEncoding(
                                           song ? song->title.section(u' ', 0, 0) : u"love"_s));
        } else if (route.path == u"songs"_s && song) {
            location = buildLocation(u"/songs"_s, {{u"type"_s, u"album"_s},
                                                   {u"id"_s, song->albumId},
                                                   {u"pageTitle"_s, song->album},
                                                   {u"pageSubTitle"_s, song->artists.join(u'/')}});
        } else if ((route.path == u"song_info"_s || route.path == u"lyrics_info"_s) && song) {
            location = buildLocation(location, {{u"id"_s, song->id}});
        } else if ((route.path == u"artist_info"_s || route.path == u"duplicate_detection"_s ||
                    route.path == u"unorganized_detail"_s) &&
                   song && !song->artistIds.isEmpty()) {
            // The artist may have no record in the library. The song's own id and name then stand
            // in, and value(0) gives an empty name instead of failing when the song lists ids but
            // no names.
            LibraryArtist artist =
                (co_await getLibraryArtistById(song->artistIds.first())).value_or(LibraryArtist());
            if (artist.id.isEmpty()) {
                artist.id = song->artistIds.first();
                artist.name = song->artists.value(0);
            }
            location =
                route.path == u"artist_info"_s
                    ? artistDetailLocation(artist, PageColors())
                    : buildLocation(location, libraryArtistToRouteParams(artist).toVariantMap());
        } else if (route.path == u"duplicate_detail"_s) {
            // At most the first three songs: five songs give "id1,id2,id3", two give "id1,id2",
            // and an empty library gives an empty `songIds`.
            QStringList ids;
            for (qsizetype i = 0; i < std::min<qsizetype>(3, songs.size()); ++i)
                ids << songs[i].id;
            location = buildLocation(location, {{u"songIds"_s, ids.join(u',')}});
        }
        // Each route adds one entry, in the order of the table; a route without a branch above is
        // opened at its plain path.
        locations.append({pictureName(route), location});
    }
    co_return locations;
}

// Until the navigator has finished its transition and a frame shows the result.
QCoro::Task<> settle(QQuickWindow *window)
{
    // The navigator is found by its object name. When there is none, the first wait is skipped and
    // only the frame is waited for.
    QObject *navigator = window->findChild<QObject *>(u"shellNavigator"_s);
    // Checks every 20 ms, at most 100 times, so about two seconds; after that it goes on even if
    // the navigator is still busy.
    for (int i = 0; i < 100 && navigator && navigator->property("busy").toBool(); ++i)
        co_await QCoro::sleepFor(20ms);
    // Not an awaited signal: the render thread queues frameSwapped, and a
    // second queued one would reach the awaiter after it was freed.
    auto swapped = std::make_shared<bool>(false);
    // The window as context object makes the lambda run in the window's thread, where the flag is
    // also read. The lambda holds its own share of the flag, so a late call still writes to live
    // memory after this coroutine has ended.
    const QMetaObject::Connection connection = QObject::connect(
        window, &QQuickWindow::frameSwapped, window, [swapped] { *swapped = true; });
    // Asks for a frame, since a scene with nothing to change might not draw one. The connection is
    // made first so that the frame cannot be missed.
    window->update();
    // At most 150 checks of 20 ms, about three seconds. Running out is not an error; the caller
    // goes on with what the window shows.
    for (int i = 0; i < 150 && !*swapped; ++i)
        co_await QCoro::sleepFor(20ms);
    QObject::disconnect(connection);
}

// The groups of pictures taken over the home page, in order; each gives the
// number it wrote, or -1.
using PictureGroup = std::function<QCoro::Task<int>()>;
// Only builds the list; a group starts when its function is called. The lambdas capture by value,
// so each has its own copy of `dir` and stays valid after this function returns, but the engine
// and window must outlive them.
QList<PictureGroup> pictureGroups(QQmlApplicationEngine *engine, QQuickWindow *window,
                                  const QDir &dir, bool light)
{
    return {
        [=] { return takeDialogPictures(engine, window, dir); },
        [=] { return takePlayPromptPictures(engine, window, dir); },
        [=] { return takeShellPictures(engine, window, dir, light); },
        [=] { return takeSettingsPictures(engine, window, dir); },
        [=] { return takePlayerBarPictures(window, dir); },
        [=] { return takeSongListPictures(engine, window, dir); },
        [=] { return takeLyricsInfoPictures(engine, window, dir); },
        [=] { return takeHomePictures(engine, window, dir); },
        [=] { return takeLibraryToolPictures(window, dir); },
        [=] { return takeStoragePictures(window, dir); },
        [=] { return takeSongMenuPictures(engine, window, dir); },
        [=] { return takeNowPlayingPictures(window, dir); },
        [=] { return takeMenuPictures(engine, window, dir); },
        [=] { return takeSongListPagePictures(window, dir); },
        [=] { return takeHelpPagesPictures(engine, window, dir); },
        [=] { return takeArtistPictures(window, dir, light); },
        [=] { return takeBrowsePictures(window, dir); },
        [=] { return takeSearchPictures(window, dir); },
        [=] { return takeSongInfoPictures(window, dir); },
    };
}

// Sets the theme the next pictures are taken in.
void applyTheme(ThemeType theme)
{
    // The setting has to change before the next line, because the config given to the notifier is
    // built from the settings.
    AppSettings::theme().themeType = theme;
    ThemeNotifier::instance().setConfig(ThemeConfig::fromSettings(AppSettings::theme()));
}

// Every theme other than the light one goes to "dark".
QString themeFolderName(ThemeType theme)
{
    return theme == ThemeType::lightTheme ? u"light"_s : u"dark"_s;
}

// Gives null when the root view could not be created; `run` then ends with 1.
QCoro::Task<QQuickWindow *> openWindow(QQmlApplicationEngine *engine)
{
    if (!Startup::createRootView(*engine))
        co_return nullptr;
    auto *window = qobject_cast<QQuickWindow *>(engine->rootObjects().constFirst());
    // A window that is not exposed is not drawn, so the frames that `settle` waits for would not
    // come.
    while (!window->isExposed())
        co_await QCoro::sleepFor(20ms);
    co_return window;
}

// Gives 0 when all pictures were written and 1 at the first failure; pictures written before it
// stay on disk.
QCoro::Task<int> run(Options options, QQmlApplicationEngine *engine)
{
    Startup::initWindowEffect();
    Startup::initWindowManager();
    AppLog::initLogger();
    AppLog::routeQtMessages();
    co_await Startup::initApp();
    HomeDataNotifier::setSectionsLoader(HomeDataNotifier::libraryLoader);

    // Opened by whichever loop below first needs it, then kept for both themes. On a first start
    // that is the login loop, otherwise the route loop.
    QQuickWindow *window = nullptr;
    int written = 0;
    const QList<ThemeType> themes{ThemeType::lightTheme, ThemeType::darkTheme};
    if (AppSettings::musicServer().servers().isEmpty()) {
        // A first start: the login page over the window, each step, then the
        // real sign-in through it.
        for (const ThemeType theme : themes) {
            applyTheme(theme);
            if (!window && !(window = co_await openWindow(engine)))
                co_return 1;
            const QDir dir(QDir(options.out).filePath(themeFolderName(theme)));
            QDir().mkpath(dir.path());
            const int pictures = co_await takeLoginPictures(window, dir);
            if (pictures < 0)
                co_return 1;
            written += pictures;
        }
        // Signing in waits until the login page has been taken in both themes.
        if (!co_await signInThroughPage(window, options.kind, options.url, options.user,
                                        options.password, QString()))
            co_return 1;
        // Has to finish before `sampleLocations`, which takes its songs and artists from the
        // library.
        co_await AppRuntime::librarySyncer().syncLibrary();
    }
    // Worked out once, so both themes show the same songs and a light picture matches the dark one
    // of the same name.
    const QList<std::pair<QString, QString>> locations = co_await sampleLocations();

    for (const ThemeType theme : themes) {
        applyTheme(theme);
        if (!window && !(window = co_await openWindow(engine)))
            co_return 1;
        const QDir dir(QDir(options.out).filePath(themeFolderName(theme)));
        // Needed here too, because the login loop that also makes the folder is skipped when a
        // server is already configured.
        QDir().mkpath(dir.path());
        for (const auto &[name, location] : locations) {
            if (!Router::instance().go(location)) {
                std::fprintf(stderr, "no page at %s\n", qPrintable(location));
                co_return 1;
            }
            // Without this the grab could catch the previous page or the middle of a transition.
            co_await settle(window);
            const QString path = dir.filePath(name + u".png"_s);
            if (!window->grabWindow().save(path)) {
                std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
                co_return 1;
            }
            ++written;
        }
        // The last route left another page open, and the groups below are taken over the home
        // page.
        Router::instance().go(u"/"_s);
        co_await settle(window);
        // Built anew for each theme, since the functions capture its folder and whether it is
        // light.
        const QList<PictureGroup> groups =
            pictureGroups(engine, window, dir, theme == ThemeType::lightTheme);
        for (const PictureGroup &take : groups) {
            // Awaited one after another, because the groups all work on the same window. A
            // negative result is an error, so it must not reach the sum.
            const int pictures = co_await take();
            if (pictures < 0)
                co_return 1;
            written += pictures;
        }
    }
    std::printf("%d pictures in %s\n", written, qPrintable(options.out));
    co_return 0;
}

// Turns the outcome of `run` into the exit code and ends the event loop. The options are taken by
// value, so the coroutine keeps its own copy; `engine` and `exitCode` belong to the caller and
// must outlive it.
QCoro::Task<> runAndQuit(Options options, QQmlApplicationEngine *engine, int *exitCode)
{
    // An exception that escaped here would stay in the task and skip the exit call, leaving the
    // event loop running.
    try {
        *exitCode = co_await run(options, engine);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "screenshots failed: %s\n", e.what());
        *exitCode = 1;
    }
    QCoreApplication::exit(*exitCode);
}

} // namespace

int main(int argc, char **argv)
{
    pinLocalTimeZone();
    QApplication app(argc, argv);
    app.setApplicationName(u"velloria"_s);
    // The program ends through `runAndQuit`, with its exit code, and not because a window was
    // closed.
    app.setQuitOnLastWindowClosed(false);
    // Has to follow QApplication, whose constructor sets the locale from the environment on Unix.
    // With "C", the C library reads and prints numbers with a decimal point whatever the user's
    // locale.
    std::setlocale(LC_NUMERIC, "C");

    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption outOption(u"out"_s, u"Folder for the pictures."_s, u"dir"_s);
    const QCommandLineOption kindOption(u"kind"_s, u"Server kind."_s, u"kind"_s, u"subsonic"_s);
    const QCommandLineOption urlOption(u"url"_s, u"Server address."_s, u"url"_s);
    const QCommandLineOption userOption(u"user"_s, u"User name."_s, u"user"_s);
    const QCommandLineOption passwordOption(u"password"_s, u"Password."_s, u"password"_s);
    parser.addOptions({outOption, kindOption, urlOption, userOption, passwordOption});
    // Ends the program by itself on --help or an unknown option.
    parser.process(app);
    Options options;
    options.out = parser.value(outOption);
    options.url = parser.value(urlOption);
    options.user = parser.value(userOption);
    options.password = parser.value(passwordOption);
    const std::optional<MusicServerType> kind = kindNamed(parser.value(kindOption));
    // Exit code 2 stands for wrong arguments, apart from the 1 of a failed run.
    if (options.out.isEmpty() || options.url.isEmpty() || !kind) {
        std::fprintf(stderr, "%s\n", qPrintable(parser.helpText()));
        return 2;
    }
    options.kind = *kind;
    // The pictures never touch the user's keychain.
    setSecretStore(std::make_unique<MemorySecretStore>());

    // Declared before the task below and so destroyed after it, as the coroutine uses both the
    // engine and the exit code. The task starts at the call, runs to its first wait, and is
    // carried on by the event loop.
    QQmlApplicationEngine engine;
    int exitCode = 0;
    auto running = runAndQuit(options, &engine, &exitCode);
    app.exec();
    return exitCode;
}
