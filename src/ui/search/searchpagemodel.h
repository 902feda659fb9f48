#pragma once

#include "core/eventbus.h"
#include "data/entities.h"
#include "data/songrows.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QQmlParserStatus>
#include <QStringList>
#include <QVariantList>

#include <optional>

class SongSourceModel;

// One search's outcome. The songs are narrow rows: a short text can find
// most of a large library, and the page shows them as a list only.
struct SearchResults {
    QList<SongRow> songs;
    QList<LibraryAlbum> albums;
    QList<LibraryArtist> artists;

    bool isEmpty() const { return songs.isEmpty() && albums.isEmpty() && artists.isEmpty(); }
};

// The songs, then the albums, then the artists holding the text, one query
// after the other.
QCoro::Task<SearchResults> searchLibrary(QString text);

// The state of one search page: the text searched for, the results shown and
// the history chips. The songs found go into the page's song source (type
// "search", its id the text), which plays them and selects among them.
class SearchPageModel : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    // The route's keyword: the toolbar shows it, and the first search uses it.
    Q_PROPERTY(QString keyword READ keyword WRITE setKeyword NOTIFY keywordChanged)
    Q_PROPERTY(SongSourceModel *source READ source WRITE setSource NOTIFY sourceChanged)
    // The window's overlay, for the toasts; none shows nothing.
    Q_PROPERTY(QObject *overlay READ overlay WRITE setOverlay NOTIFY sourceChanged)
    Q_PROPERTY(QString searchText READ searchText NOTIFY changed)
    Q_PROPERTY(bool searching READ searching NOTIFY changed)
    Q_PROPERTY(bool searched READ searched NOTIFY changed)
    Q_PROPERTY(bool showHistory READ showHistory NOTIFY changed)
    Q_PROPERTY(bool noData READ noData NOTIFY changed)
    Q_PROPERTY(QStringList history READ history NOTIFY changed)
    // Cards {coverKey, title, subtitle}, made once per result: a short text
    // finds thousands of albums, and the page's other changes do not touch them.
    Q_PROPERTY(QVariantList artists READ artists NOTIFY cardsChanged)
    Q_PROPERTY(QVariantList albums READ albums NOTIFY cardsChanged)
    Q_PROPERTY(bool hasSongs READ hasSongs NOTIFY changed)
public:
    explicit SearchPageModel(QObject *parent = nullptr);
    ~SearchPageModel() override;

    QString keyword() const { return m_keyword; }
    // Only the first keyword counts: it is the route's.
    void setKeyword(const QString &keyword);
    SongSourceModel *source() const { return m_source; }
    void setSource(SongSourceModel *source);
    QObject *overlay() const { return m_overlay; }
    void setOverlay(QObject *overlay);

    QString searchText() const { return m_searchText; }
    QString lastSearchedText() const { return m_lastSearched; }
    bool searching() const { return m_searching; }
    bool searched() const { return m_searched; }
    bool showHistory() const;
    bool noData() const { return m_searched && !m_results; }
    QStringList history() const;
    const std::optional<SearchResults> &results() const { return m_results; }
    QVariantList artists() const { return m_artistCards; }
    QVariantList albums() const { return m_albumCards; }
    bool hasSongs() const { return m_songCount > 0; }
    const QList<std::optional<QString>> &artistImages() const { return m_artistImages; }

    // Searches for the current text unless it is the one searched last.
    QCoro::Task<> runLocalSearch();

    // After the page's first frame: the route's keyword is searched, or the
    // history shows.
    Q_INVOKABLE void start();
    // A history chip: its text is searched; the history stays as it is.
    Q_INVOKABLE void searchHistoryEntry(int index);
    // A long press on a chip: the entry leaves the history.
    Q_INVOKABLE void removeHistoryEntry(int index);
    Q_INVOKABLE void clearHistory();
    // An artist card has its picture: the artist page is tinted from it.
    Q_INVOKABLE void setArtistImage(int index, const QString &file);
    Q_INVOKABLE void openArtist(int index);
    Q_INVOKABLE void openAlbum(int index);
    // Where a tap on an album card goes; empty past the end.
    Q_INVOKABLE QString albumLocation(int index) const;

    void classBegin() override {}
    void componentComplete() override;

Q_SIGNALS:
    void keywordChanged();
    void sourceChanged();
    void changed();
    void cardsChanged();
    // A search started or ended: the list goes back to its top.
    void resultsReset();

private:
    void leaveMultiSelect();
    // The songs found go into the source; `complete` false: the first page.
    void showSongs(const QString &text, QList<SongRow> rows, bool complete);
    void setResults(std::optional<SearchResults> results);

    QString m_keyword;
    bool m_keywordSet = false;
    QString m_searchText;
    QString m_lastSearched;
    bool m_searching = false;
    bool m_searched = false;
    // The cards' lists; the songs found are the source's.
    std::optional<SearchResults> m_results;
    QVariantList m_artistCards;
    QVariantList m_albumCards;
    qsizetype m_songCount = 0;
    QList<std::optional<QString>> m_artistImages;
    QPointer<SongSourceModel> m_source;
    QPointer<QObject> m_overlay;
    Subscription m_itemUpdated;
    Subscription m_routeChanged;
};
