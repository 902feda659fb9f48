#pragma once

#include "core/eventbus.h"
#include "data/songrows.h"
#include "songsource.h"

#include <QAbstractListModel>
#include <QCoroTask>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlParserStatus>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class CurrentSongNotifier;
class PlayListContext;
struct SongListPlay;

// The rows of one song source as a list view shows them. It holds the
// source's songs as narrow rows and the positions of the visible ones (those
// that pass the filter and the search text), worked out again only when the
// search text, the filter or the songs change, so that building a row costs
// the same at 100,000 songs as at ten. A list of every song shows its first
// page before the whole list has been read. Made in QML, it follows the
// playing song through its engine's CurrentSongNotifier.
class SongSourceModel : public QAbstractListModel, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    // The kind as its stored text (songSourceTypeText); the view names it so.
    Q_PROPERTY(QString type READ typeText WRITE setTypeText NOTIFY sourceChanged)
    Q_PROPERTY(QString sourceId READ sourceId WRITE setSourceId NOTIFY sourceChanged)
    Q_PROPERTY(QString key READ key NOTIFY sourceChanged)
    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY searchTextChanged)
    Q_PROPERTY(bool shuffle READ shuffle WRITE setShuffle NOTIFY playModeChanged)
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    Q_PROPERTY(int total READ total NOTIFY countChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    Q_PROPERTY(bool multiSelect READ multiSelect NOTIFY selectionChanged)
    Q_PROPERTY(int selectedCount READ selectedCount NOTIFY selectionChanged)
    Q_PROPERTY(bool allSelected READ allSelected NOTIFY selectionChanged)
    // The player's flag; the view binds it to the player-state notifier.
    Q_PROPERTY(bool playing READ playing WRITE setPlaying NOTIFY nowPlayingChanged)
    Q_PROPERTY(bool queueSource READ queueSource NOTIFY nowPlayingChanged)
    Q_PROPERTY(bool offline READ offline WRITE setOffline NOTIFY offlineChanged)
    // Battery save: the playing row shows a still mark in place of moving bars.
    Q_PROPERTY(bool powerSaveMode READ powerSaveMode NOTIFY powerSaveModeChanged)
public:
    enum Role {
        SongIdRole = Qt::UserRole + 1,
        IndexTextRole,
        NumberTextRole,
        DiscNumberRole,
        TitleRole,
        SubtitleRole,
        TagTextRole,
        UnknownSizeRole,
        StarredRole,
        DownloadedRole,
        UnplayedRole,
        CurrentRole,
        PlayingRole,
        SelectedRole,
        PlayableRole,
    };
    Q_ENUM(Role)

    // The first rows read of a long list, before the whole of it.
    static constexpr int firstPageSize = 100;

    explicit SongSourceModel(QObject *parent = nullptr);
    ~SongSourceModel() override;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    void classBegin() override {}
    // Follows the current song of the engine that made it, unless told whose.
    void componentComplete() override;

    // None for a list of no known kind.
    std::optional<SongSourceType> type() const { return m_type; }
    void setType(std::optional<SongSourceType> type);
    // The kind as its stored text, "" for none; a text that names no kind sets none.
    QString typeText() const;
    void setTypeText(const QString &text);
    QString sourceId() const { return m_id.value_or(QString()); }
    void setSourceId(const QString &id);
    QString key() const { return songSourceKey(m_type, m_id); }
    QString searchText() const { return m_searchText; }
    void setSearchText(const QString &text);
    const std::optional<FilterCondition> &filter() const { return m_filter; }
    void setFilter(std::optional<FilterCondition> filter);
    PlayMode playMode() const { return m_playMode; }
    void setPlayMode(PlayMode mode);
    bool shuffle() const { return m_playMode == PlayMode::shuffle; }
    void setShuffle(bool shuffle) { setPlayMode(shuffle ? PlayMode::shuffle : PlayMode::all); }
    void setHeaderArgs(std::optional<SongListPageArgs> args) { m_headerArgs = std::move(args); }
    // The rating scale of the current server; set by tests.
    void setRatingDivisor(int divisor);

    int count() const { return int(m_visible.size()); }
    int total() const { return int(m_rows.size()); }
    bool loading() const { return m_loading; }
    bool multiSelect() const { return m_multiSelect; }
    int selectedCount() const { return int(m_selected.size()); }
    bool allSelected() const { return allRowsSelected(m_selected, count()); }
    const QList<int> &selectedIndexes() const { return m_selected; }
    // The rows follow this notifier's current song from now on; none stops.
    void followCurrentSong(CurrentSongNotifier *notifier);
    // The playing song's id ("" for none), as the notifier reports it; a
    // model without one (made in C++) is told it here. Each report compares
    // the list's key with the installed queue's id again.
    void setCurrentSongId(const QString &id);
    QString currentSongId() const { return m_currentSongId; }
    bool playing() const { return m_playing; }
    void setPlaying(bool playing);
    bool queueSource() const { return m_queueSource; }
    bool offline() const { return m_offline; }
    void setOffline(bool offline);
    bool powerSaveMode() const;

    // The owner's songs, replacing the held ones whole.
    void setSongs(QList<LibrarySong> songs);
    // `complete` false: the first page of a list still being read.
    void setRows(QList<SongRow> rows, bool complete = true);
    // A song whose record changed elsewhere (a star, a rating): its row, and
    // its full record when held, take the new one. False when it is not here.
    bool replaceSong(const LibrarySong &song);
    const SongRow *visibleRow(int index) const;
    // The source as its record: its songs are the full records, so only a
    // source whose owner gave them (setSongs), or whose list was read whole,
    // has them.
    SongSource songSource() const;

    // Reads the songs of the source's type from the library.
    Q_INVOKABLE void load();
    // A tap on a visible row: plays the list from it, or in multi-select mode
    // toggles the row. Returns true when the row took the tap.
    Q_INVOKABLE bool tap(int index);
    Q_INVOKABLE void playAll();
    Q_INVOKABLE void toggleMultiSelect(QQmlComponent *bar = nullptr);
    Q_INVOKABLE void toggleSelected(int index);
    Q_INVOKABLE void toggleSelectAll();
    QStringList visibleSongIds() const;
    // The ids of the selected songs that are still visible, in selection order.
    Q_INVOKABLE QStringList selectedSongIds() const;
    Q_INVOKABLE bool isPlayable(int index) const;
    // The visible position of the playing song of this list, or -1.
    Q_INVOKABLE int currentRow() const;
    Q_INVOKABLE void clearFilter() { setFilter(std::nullopt); }
    Q_INVOKABLE void setFavoriteFilter() { setFilter(FilterCondition::favorite()); }
    Q_INVOKABLE void setStarsFilter(int stars) { setFilter(FilterCondition::stars(stars)); }
    Q_INVOKABLE void setDecadeFilter(int firstYear)
    {
        setFilter(FilterCondition::decade(YearRange::decadeOf(firstYear)));
    }
    Q_INVOKABLE void setMultipleVersionsFilter() { setFilter(FilterCondition::multipleVersions()); }

    // How a tap or "Play All" reaches the player; replaceable for tests.
    using PlayRoute = std::function<void(SongSourceModel &model, std::optional<int> index)>;
    static void setPlayRoute(PlayRoute route);
    // The id of the installed play queue; replaceable for tests (none puts
    // the engine's back).
    static void setQueueIdReader(std::function<QString()> reader);
    // The installed queue's id, as the lists compare their keys with it.
    static QString queueId();

    // The full records of the source's songs, read when they are not held.
    QCoro::Task<QList<LibrarySong>> fullSongs();
    // The whole list is held as narrow rows (and no full records): a tap
    // plays from them (rowsPlay) without reading the records.
    bool holdsWholeRows() const { return !m_songs && m_rowsComplete && !m_rows.isEmpty(); }
    // What the play commands take of a list held as rows: its key, mode and
    // page, the rows and the visible ones among them.
    SongListPlay rowsPlay() const;

Q_SIGNALS:
    void sourceChanged();
    void searchTextChanged();
    void playModeChanged();
    void countChanged();
    void loadingChanged();
    void selectionChanged();
    void nowPlayingChanged();
    void offlineChanged();
    void powerSaveModeChanged();
    // A row's selection changed through a tap in multi-select mode.
    void rowSelectionChanged(int index);
    // The first page or the whole list arrived.
    void rowsLoaded(bool complete);

private:
    QCoro::Task<> loadRows(quint64 generation);
    void installRows(QList<SongRow> rows, bool complete);
    // The rows at these positions of m_rows (ascending) hold new values.
    void updateChangedRows(const QList<int> &positions);
    // Works the visible positions out again; `narrowing` keeps to the
    // positions visible now (the search text only grew).
    void updateVisible(bool narrowing);
    void applyVisible(std::vector<int> next);
    std::vector<int> visiblePositions(bool narrowing);
    void updateRowsRole(const QList<int> &roles);
    void setSelection(QList<int> selection);
    void setLoading(bool loading);
    void refreshQueueSource();

    std::optional<SongSourceType> m_type;
    std::optional<QString> m_id;
    QString m_searchText;
    QString m_needle;
    std::optional<FilterCondition> m_filter;
    PlayMode m_playMode = PlayMode::all;
    std::optional<SongListPageArgs> m_headerArgs;
    std::optional<int> m_divisor;

    QList<SongRow> m_rows;
    bool m_rowsComplete = false; // m_rows is the whole list, not its first page
    // Full records when the owner gave them or the list was read whole.
    std::optional<QList<LibrarySong>> m_songs;
    std::vector<int> m_filtered; // positions in m_rows passing the filter
    std::vector<int> m_visible;  // positions in m_rows passing the filter and search
    // The visible positions of the texts typed on the way to the current one,
    // so that deleting a letter goes back without a search.
    std::vector<std::pair<QString, std::vector<int>>> m_typed;

    bool m_loading = false;
    quint64 m_generation = 0;
    bool m_multiSelect = false;
    QList<int> m_selected;
    QPointer<QQmlComponent> m_bar;

    QPointer<CurrentSongNotifier> m_currentSong;
    QString m_currentSongId;
    bool m_playing = false;
    bool m_queueSource = false;
    bool m_offline = false;
    Subscription m_settingsChanged;
};

// What the play commands take of a list: its key, mode and page, the full
// records, and the visible rows (by their ids at the tap) matched to them.
SongListPlay songListPlayOf(const SongSourceModel &model, QStringList visibleIds,
                            QList<LibrarySong> songs);
