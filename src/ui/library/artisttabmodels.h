#pragma once

#include "data/entities.h"
#include "storage/coverkey.h"

#include <QAbstractListModel>
#include <QObject>
#include <QQmlEngine>

#include <optional>

// The cells of an album grid this wide: the columns of 108 px that fit after
// 16 px margins, with 16 px between columns and 8 between rows; a cell is a
// cover square with two lines of text below it. Shared by every album grid.
struct AlbumGridGeometry {
    int columns = 1;
    double cellWidth = 0;
    double cellHeight = 0;
    bool operator==(const AlbumGridGeometry &) const = default;
};
AlbumGridGeometry albumGridGeometry(double width);

// The cover of an album card: the album's picture, named by its title and
// artist line.
CoverKey albumCoverKey(const LibraryAlbum &album);

class AlbumGridRules : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;
    Q_INVOKABLE static int columns(double width) { return albumGridGeometry(width).columns; }
    Q_INVOKABLE static double cellWidth(double width) { return albumGridGeometry(width).cellWidth; }
    Q_INVOKABLE static double cellHeight(double width)
    {
        return albumGridGeometry(width).cellHeight;
    }
};

// The albums of one artist in the library, newest year first.
class ArtistAlbumsModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    enum Role { AlbumIdRole = Qt::UserRole + 1, TitleRole, YearTextRole, CoverKeyRole };

    explicit ArtistAlbumsModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    bool loading() const { return m_loading; }
    int count() const { return int(m_albums.size()); }
    const QList<LibraryAlbum> &albums() const { return m_albums; }

    // Reads the albums whose artists or album artists hold the id.
    Q_INVOKABLE void load(const QString &queryId);
    QCoro::Task<> loadArtistAlbums(QString queryId);
    // The song list page of the album at `row`, or "".
    Q_INVOKABLE QString albumLocation(int row) const;

Q_SIGNALS:
    void loadingChanged();
    void countChanged();

private:
    QList<LibraryAlbum> m_albums;
    bool m_loading = false;
};

// The artists the server finds like one artist, with the picture file each
// row has loaded, so that opening one can tint its page.
class SimilarArtistsModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    enum Role { NameRole = Qt::UserRole + 1, CoverKeyRole, InitialRole };

    explicit SimilarArtistsModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    bool loading() const { return m_loading; }
    int count() const { return int(m_artists.size()); }
    const QList<LibraryArtist> &artists() const { return m_artists; }

    // Asks the server, when online, for the artist's similar artists. A
    // failing lookup is logged and leaves the list empty.
    Q_INVOKABLE void load(const QString &artistId);
    QCoro::Task<> loadSimilarArtists(QString artistId);
    Q_INVOKABLE void setCoverFile(int row, const QString &file);
    // Opens the artist at `row` (openSimilarArtist).
    Q_INVOKABLE void open(int row);

Q_SIGNALS:
    void loadingChanged();
    void countChanged();

private:
    QList<LibraryArtist> m_artists;
    QList<std::optional<QString>> m_coverFiles;
    bool m_loading = false;
};

// The placeholder letter of an artist's picture: the upper-cased pinyin
// initial of the name's first character, a Latin letter itself, "" for none.
QString artistInitial(const QString &name);
