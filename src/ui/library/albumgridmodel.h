#pragma once

#include "browserules.h"
#include "core/eventbus.h"
#include "data/entities.h"
#include "songsource.h"

#include "ui/components/inplacelistmodel.h"

#include <QAbstractListModel>
#include <QCoroTask>
#include <QQmlEngine>
#include <QVariantList>

#include <optional>

// Every album of the library as the albums page shows it: narrowed by one
// filter and the search text, in the stored sort order, and only as many
// cells as the grid has been scrolled to (90 at first, 60 more near the end,
// never fewer). The page creates it; its subscription ends with it.
class AlbumGridModel : public InPlaceListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    Q_PROPERTY(int visibleCount READ visibleCount NOTIFY countChanged)
    Q_PROPERTY(int shownCount READ shownCount NOTIFY countChanged)
    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY searchTextChanged)
    Q_PROPERTY(bool filterActive READ filterActive NOTIFY filterChanged)
    Q_PROPERTY(QVariantList filterMenu READ filterMenu NOTIFY filterChanged)
    Q_PROPERTY(QVariantList ratingRows READ ratingRows NOTIFY filterChanged)
    Q_PROPERTY(QVariantList decadeRows READ decadeRows NOTIFY filterChanged)
    Q_PROPERTY(QVariantList albumTypeRows READ albumTypeRows NOTIFY filterChanged)
    Q_PROPERTY(QVariantList sortMenu READ sortMenu NOTIFY sortChanged)
public:
    static constexpr int firstShown = 90;
    static constexpr int shownStep = 60;
    // How close to the end of the grid a scroll loads more, in pixels.
    static constexpr double loadMoreDistance = 50;
    // The menu closes before its sheet opens.
    static constexpr int sheetDelayMs = 200;

    enum Role { AlbumIdRole = Qt::UserRole + 1, TitleRole, SubtitleRole, CoverKeyRole };

    explicit AlbumGridModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    bool loading() const { return m_loading; }
    int count() const { return int(std::min<qsizetype>(m_shown, m_visible.size())); }
    int visibleCount() const { return int(m_visible.size()); }
    int shownCount() const { return m_shown; }
    QString searchText() const { return m_searchText; }
    void setSearchText(const QString &text);
    const std::optional<FilterCondition> &filter() const { return m_filter; }
    void setFilter(std::optional<FilterCondition> filter);
    bool filterActive() const { return m_filter.has_value(); }
    QVariantList filterMenu() const;
    QVariantList ratingRows() const;
    QVariantList decadeRows() const;
    QVariantList albumTypeRows() const;
    QVariantList sortMenu() const;

    const QList<LibraryAlbum> &allAlbums() const { return m_all; }
    // The albums that pass the filter and the search, in list order.
    QList<LibraryAlbum> visibleAlbums() const;

    // Reads the albums in the stored order. A failing read keeps the list.
    QCoro::Task<> reloadAlbumList();
    Q_INVOKABLE void reload();
    // Stores another order and reads the albums again; the stored one does nothing.
    Q_INVOKABLE void setAlbumSortType(int sort);
    // The grid's distance from its end after a scroll.
    Q_INVOKABLE void scrolled(double distanceToEnd);
    Q_INVOKABLE void loadMore();
    // A filter menu entry; the three sheets are asked for after 200 ms.
    Q_INVOKABLE void chooseFilter(int action);
    Q_INVOKABLE void chooseStars(int stars);
    Q_INVOKABLE void chooseDecade(int firstYear);
    Q_INVOKABLE void chooseAlbumType(int kind);
    // The "/songs" location of the album at `row`, "" for none.
    Q_INVOKABLE QString albumLocation(int row) const;

Q_SIGNALS:
    void loadingChanged();
    void countChanged();
    void searchTextChanged();
    void filterChanged();
    void sortChanged();
    // "rating", "decade" or "albumType": the sheet to show now.
    void sheetRequested(const QString &sheet);

private:
    struct AlbumsWithTexts {
        QList<LibraryAlbum> albums;
        QList<AlbumSearchTexts> texts; // beside the albums
    };
    static AlbumsWithTexts withSearchTexts(QList<LibraryAlbum> albums);
    void installAlbums(AlbumsWithTexts loaded);
    // Puts in a list read again in the same order: only the cells that show
    // another album are told, and the grid grows or shrinks at its end.
    void replaceAlbumsInPlace(AlbumsWithTexts loaded);
    QList<int> passingPositions(const QList<LibraryAlbum> &albums,
                                const QList<AlbumSearchTexts> &texts) const;
    void refilter();
    void replaceAlbum(const LibraryAlbum &album);

    QList<LibraryAlbum> m_all;
    QList<AlbumSearchTexts> m_texts; // beside m_all
    QList<int> m_visible;            // positions in m_all
    int m_shown = firstShown;
    QString m_searchText;
    QString m_query;
    std::optional<FilterCondition> m_filter;
    bool m_loading = false;
    quint64 m_loadGeneration = 0;
    Subscription m_itemUpdated;
};
