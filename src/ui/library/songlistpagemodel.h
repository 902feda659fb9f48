#pragma once

#include "core/eventbus.h"
#include "data/entities.h"
#include "playback/queuestate.h"
#include "songlistpageargs.h"
#include "songsource.h"
#include "songsourcemodel.h"
#include "ui/appstate/homedatanotifier.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QVariantList>
#include <QVariantMap>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class MusicServerApi;

// The state of one song list page: its arguments, the songs it loaded into
// its list's source, the album or folder it shows, and the page's own rules
// (the remembered sort and play mode of its kind, the album rating, the
// filter menu, the search debounce, the header's collapse and "locate").
// The page creates it; its subscriptions end with it.
class SongListPageModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariantMap routeArgs READ routeArgs WRITE setRouteArgs NOTIFY changed)
    Q_PROPERTY(SongSourceModel *source READ source WRITE setSource NOTIFY changed)
    Q_PROPERTY(QString type READ type NOTIFY changed)
    Q_PROPERTY(QString toolbarTitle READ toolbarTitle NOTIFY headerChanged)
    Q_PROPERTY(QString headerTitle READ headerTitle NOTIFY changed)
    Q_PROPERTY(QString headerSubtitle READ headerSubtitle NOTIFY changed)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(bool albumBusy READ albumBusy NOTIFY changed)
    Q_PROPERTY(bool titleCollapsed READ titleCollapsed NOTIFY headerChanged)
    Q_PROPERTY(double headerOffset READ headerOffset NOTIFY headerChanged)
    Q_PROPERTY(QString pageKey READ pageKey NOTIFY changed)
    Q_PROPERTY(bool shuffle READ shuffle NOTIFY changed)
    Q_PROPERTY(bool showRatingBar READ showRatingBar NOTIFY changed)
    Q_PROPERTY(bool halfStars READ halfStars NOTIFY changed)
    Q_PROPERTY(double albumStars READ albumStars NOTIFY changed)
    Q_PROPERTY(QVariantMap cover READ cover NOTIFY changed)
    Q_PROPERTY(QVariantList folderRows READ folderRows NOTIFY changed)
    Q_PROPERTY(QString placeholderText READ placeholderText NOTIFY changed)
    Q_PROPERTY(bool filterActive READ filterActive NOTIFY changed)
    Q_PROPERTY(QVariantList filterMenu READ filterMenu NOTIFY changed)
    Q_PROPERTY(QVariantList ratingRows READ ratingRows NOTIFY changed)
    Q_PROPERTY(QVariantList decadeRows READ decadeRows NOTIFY changed)
    // Read once from the view tree, for the suggestion refresh.
    Q_PROPERTY(HomeDataNotifier *homeData READ homeData WRITE setHomeData NOTIFY changed)
    Q_PROPERTY(QString searchInput READ searchInput WRITE setSearchInput NOTIFY changed)
public:
    // The wait before a load and the search debounce.
    static constexpr int loadDelayMs = 300;
    static constexpr int searchDelayMs = 500;
    static constexpr int sheetDelayMs = 200;

    // What the page needs of the home page's suggestions: a new day key
    // (forced), the songs of a key, and handing new songs back. Without it the
    // home data notifier's day key and the stored batch serve.
    struct Suggestions {
        std::function<QString(bool force)> key;
        std::function<QCoro::Task<QList<LibrarySong>>(QString key, SortType sort, bool force)>
            songs;
        std::function<void(QList<LibrarySong>)> setHomeSongs;
    };
    static void setSuggestions(std::optional<Suggestions> suggestions);
    // The current server and whether it may be asked now; replaceable for tests.
    struct ServerAccess {
        std::function<std::shared_ptr<MusicServerApi>()> api;
        std::function<bool()> online;
    };
    static void setServerAccess(std::optional<ServerAccess> access);
    // The current year, for the decade sheet; tests pin it.
    static void setYearReader(std::function<int()> reader);

    explicit SongListPageModel(QObject *parent = nullptr);
    ~SongListPageModel() override;

    QVariantMap routeArgs() const;
    // The first arguments start the page; later ones are ignored.
    void setRouteArgs(const QVariantMap &query);
    void initSongListPageState(SongListPageArgs args);
    const std::optional<SongListPageArgs> &args() const { return m_args; }

    HomeDataNotifier *homeData() const { return m_homeData; }
    void setHomeData(HomeDataNotifier *home);
    SongSourceModel *source() const { return m_source; }
    void setSource(SongSourceModel *source);

    // The kind's text as the arguments name it, for the view.
    QString type() const { return m_args ? m_args->type : QString(); }
    // The kind the arguments name; none for an unknown or missing one.
    std::optional<SongSourceType> sourceType() const { return m_type; }
    QString toolbarTitle() const;
    QString headerTitle() const;
    QString headerSubtitle() const { return m_args ? m_args->pageSubTitle : QString(); }
    bool loading() const { return m_loading; }
    bool albumBusy() const { return m_albumBusy; }
    bool titleCollapsed() const { return m_titleCollapsed; }
    double headerOffset() const { return m_headerOffset; }
    QString pageKey() const;
    bool shuffle() const;
    bool showRatingBar() const;
    bool halfStars() const;
    double albumStars() const;
    const std::optional<LibraryAlbum> &album() const { return m_album; }
    const std::optional<LibraryFolder> &folder() const { return m_folder; }
    QVariantMap cover() const;
    QVariantList folderRows() const;
    QString placeholderText() const { return m_placeholder; }
    bool filterActive() const;
    QVariantList filterMenu() const;
    QVariantList ratingRows() const;
    QVariantList decadeRows() const;
    QString searchInput() const { return m_searchInput; }
    // Typing: the list's search text follows 500 ms after the last change.
    void setSearchInput(const QString &text);

    QCoro::Task<> loadSongListSource(bool refresh = false);
    QCoro::Task<QList<LibrarySong>> refreshStarredSongs(SortType sort);
    QCoro::Task<> refreshSuggestSongs();
    QCoro::Task<> loadLocalMusicSummary();
    // Every starred song of the server, in pages of 500 until a page is absent
    // or empty; `complete` tells whether the paging got there.
    struct StarredFetch {
        QList<LibrarySong> songs;
        bool complete = false;
    };
    static QCoro::Task<StarredFetch> fetchAllStarredSongs(std::shared_ptr<MusicServerApi> api);

    std::optional<SortType> sortTypeForSource() const;
    PlayMode playModeForSource() const;
    void setPlayModeForSource(PlayMode mode);
    void setSortTypeForSource(SortType sort);
    QCoro::Task<> rateAlbum(int rating, std::optional<bool> star = std::nullopt,
                            std::optional<QString> successText = std::nullopt,
                            std::optional<QString> failureText = std::nullopt);
    // The current server's kind; none without a server.
    std::optional<MusicServerType> serverType() const;
    // Waits on the shell's timers, which tests move by hand. The wait always
    // ends, so a page that went meanwhile still finds itself gone.
    static QCoro::Task<> waitOnShellTimers(std::chrono::milliseconds delay);
    // Where locate scrolls the list and the header area; none when it stays.
    std::optional<LocateOffsets> locateCurrentSong() const;

    Q_INVOKABLE void load(bool refresh = false);
    Q_INVOKABLE void playAll();
    Q_INVOKABLE void setShuffle(bool shuffle);
    Q_INVOKABLE void setSortType(int sort) { setSortTypeForSource(SortType(sort)); }
    // The rating bar's new value in stars.
    Q_INVOKABLE void rateAlbumStars(double stars);
    // A filter menu entry by its action; the two sheets open after 200 ms
    // through sheetRequested.
    Q_INVOKABLE void chooseFilter(int action);
    Q_INVOKABLE void chooseStars(int stars);
    Q_INVOKABLE void chooseDecade(int firstYear);
    // {list, header} offsets, or null.
    Q_INVOKABLE QVariant locate() const;
    Q_INVOKABLE void listScrolled(double offset);
    Q_INVOKABLE void headerScrolled(double offset);
    // The "/songs" location of a folder row, "" for none.
    Q_INVOKABLE QString folderLocation(int row) const;
    // Leaving the page (a route change) ends multi-select mode.
    void routeChanged();

Q_SIGNALS:
    void changed();
    // The header's scroll state (and the toolbar title that follows it); also
    // sent with every `changed`. Scrolling sends only this, so a scrolled
    // list re-reads the header and not the whole page.
    void headerChanged();
    // "rating" or "decade": the sheet to show now.
    void sheetRequested(const QString &sheet);

private:
    QCoro::Task<> runLoad(bool refresh);
    void installSongs(QList<LibrarySong> songs);
    void setLoading(bool loading);
    void replaceSong(const LibrarySong &song);
    void applyPlaceholder();
    QString suggestionKey(bool force) const;
    QCoro::Task<QList<LibrarySong>> suggestedSongs(QString key, SortType sort, bool force) const;
    void setHomeSuggestedSongs(QList<LibrarySong> songs);

    std::optional<SongListPageArgs> m_args;
    std::optional<SongSourceType> m_type; // of m_args, read once
    QPointer<SongSourceModel> m_source;
    QPointer<HomeDataNotifier> m_homeData;
    std::optional<LibraryFolder> m_folder;
    std::optional<LibraryAlbum> m_album;
    bool m_albumMissing = false;
    bool m_albumBusy = false;
    bool m_loading = false;
    bool m_titleCollapsed = false;
    double m_headerOffset = 0;
    QString m_placeholder;
    QString m_searchInput;
    quint64 m_searchGeneration = 0;
    // The songs this page gave its source, for the event that replaces one.
    QList<LibrarySong> m_songs;
    Subscription m_themeApplied;
    Subscription m_libraryChanged;
    Subscription m_itemUpdated;
    Subscription m_songPlayed;
    Subscription m_routeChanged;
    Subscription m_syncEnded;
};
