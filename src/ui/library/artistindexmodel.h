#pragma once

#include "browserules.h"
#include "core/eventbus.h"
#include "data/entities.h"
#include "songsource.h"

#include "ui/components/inplacelistmodel.h"

#include <QAbstractListModel>
#include <QCoroTask>
#include <QHash>
#include <QQmlEngine>
#include <QStringList>
#include <QVariantList>

#include <optional>

// Every artist of the library A to Z for the artists page: the search header
// first, the artists that pass the filter and the search, then the end of
// the list; the index bar's letters follow the rows. The page creates it;
// its subscription ends with it.
class ArtistIndexModel : public InPlaceListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    Q_PROPERTY(QStringList indexLetters READ indexLetters NOTIFY countChanged)
    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY searchTextChanged)
    // "rating", "starred" or "": the control beside the search field.
    Q_PROPERTY(QString headerControl READ headerControl CONSTANT)
    Q_PROPERTY(bool showSongCount READ showSongCount CONSTANT)
    Q_PROPERTY(bool filterActive READ filterActive NOTIFY filterChanged)
    Q_PROPERTY(int ratingIconLevel READ ratingIconLevel NOTIFY filterChanged)
    Q_PROPERTY(QVariantList ratingMenu READ ratingMenu NOTIFY filterChanged)
public:
    enum Role {
        KindRole = Qt::UserRole + 1, // "top", "bottom" or "artist"
        ArtistIdRole,
        NameRole,
        InitialRole,
        CoverKeyRole,
        SongCountTextRole,
        IndexTagRole
    };

    explicit ArtistIndexModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    bool loading() const { return m_loading; }
    int count() const { return int(m_rows.size()); }
    QStringList indexLetters() const { return artistIndexLetters(m_rows); }
    QString searchText() const { return m_searchText; }
    void setSearchText(const QString &text);
    QString headerControl() const;
    bool showSongCount() const;
    const std::optional<FilterCondition> &filter() const { return m_filter; }
    void setFilter(std::optional<FilterCondition> filter);
    bool filterActive() const { return m_filter.has_value(); }
    int ratingIconLevel() const { return artistRatingIconLevel(m_filter); }
    QVariantList ratingMenu() const;

    // The stored entries, sorted, without the two added rows.
    const QList<ArtistIndexEntry> &entries() const { return m_entries; }
    // The rows shown: the top row, the passing artists and, when any passed,
    // the bottom row.
    const QList<ArtistIndexEntry> &artistIndexEntries() const { return m_rows; }

    // Reads every artist. A failing read keeps the list.
    QCoro::Task<> reloadArtistList();
    Q_INVOKABLE void reload();
    // A rating menu entry by its position in ratingMenu.
    Q_INVOKABLE void chooseRating(int entry);
    // The starred button: on without a filter, off with one.
    Q_INVOKABLE void toggleStarred();
    // The first row with the tag, -1 for none.
    Q_INVOKABLE int rowForLetter(const QString &letter) const;
    // The picture file the row's cover loaded, kept for its artist.
    Q_INVOKABLE void setCoverFile(int row, const QString &file);
    std::optional<QString> coverFileOf(const QString &artistId) const;
    // Opens the row's artist, tinted from its picture.
    Q_INVOKABLE void open(int row);
    Q_INVOKABLE QString nameAt(int row) const;

Q_SIGNALS:
    void loadingChanged();
    void countChanged();
    void searchTextChanged();
    void filterChanged();

private:
    const LibraryArtist *artistAt(int row) const;
    void rebuildRows();
    void replaceArtist(const LibraryArtist &artist);

    QList<ArtistIndexEntry> m_entries;
    QList<QString> m_lowerNames; // beside m_entries
    QList<ArtistIndexEntry> m_rows;
    // By artist id, so that a row narrowed into another place keeps its own
    // artist's picture.
    QHash<QString, QString> m_coverFiles;
    QString m_searchText;
    QString m_query;
    std::optional<FilterCondition> m_filter;
    bool m_loading = false;
    Subscription m_itemUpdated;
};
