#pragma once

#include "core/eventbus.h"
#include "data/entities.h"
#include "ui/shell/routequery.h"

#include <QCoroTask>
#include <QObject>
#include <QQmlEngine>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>

class MusicServerApi;

// The artist page's state: the artist record from the route, completed from
// the library and the server (counts, biography), its rating and favourite
// changes on the server, and whether the duplicate and unorganised song
// tools have anything to show for it.
class ArtistDetailModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The route's query; setting it starts the load.
    Q_PROPERTY(QVariantMap routeArgs READ routeArgs WRITE setRouteArgs NOTIFY changed)
    Q_PROPERTY(QString artistId READ artistId NOTIFY changed)
    // The id the library's song and album lookups take.
    Q_PROPERTY(QString queryId READ queryId NOTIFY changed)
    Q_PROPERTY(QString name READ name NOTIFY changed)
    Q_PROPERTY(QString biography READ biography NOTIFY changed)
    Q_PROPERTY(QVariantMap coverKey READ coverKey NOTIFY changed)
    Q_PROPERTY(QString countsText READ countsText NOTIFY changed)
    Q_PROPERTY(double stars READ stars NOTIFY changed)
    Q_PROPERTY(bool showRatingBar READ showRatingBar NOTIFY changed)
    Q_PROPERTY(bool halfStars READ halfStars NOTIFY changed)
    Q_PROPERTY(bool starred READ starred NOTIFY changed)
    Q_PROPERTY(bool ratingBusy READ ratingBusy NOTIFY changed)
    Q_PROPERTY(bool hasDuplicates READ hasDuplicates NOTIFY changed)
    Q_PROPERTY(bool hasUnorganized READ hasUnorganized NOTIFY changed)
    Q_PROPERTY(bool loaded READ loaded NOTIFY changed)
    // Colours, or undefined for the theme's.
    Q_PROPERTY(QVariant backgroundColor READ backgroundColor NOTIFY changed)
    Q_PROPERTY(QVariant titleColor READ titleColor NOTIFY changed)
    Q_PROPERTY(QVariant primaryColor READ primaryColor NOTIFY changed)
    Q_PROPERTY(QStringList tabTitles READ tabTitles CONSTANT)
    Q_PROPERTY(bool hasSimilarTab READ hasSimilarTab CONSTANT)
    // The "More" menu: {kind: "title" | "entry", title, icon, enabled, action}.
    Q_PROPERTY(QVariantList menuItems READ menuItems NOTIFY changed)
public:
    explicit ArtistDetailModel(QObject *parent = nullptr);
    ~ArtistDetailModel() override;

    // How the model reaches the server; tests give their own.
    struct ServerAccess {
        std::function<std::shared_ptr<MusicServerApi>()> api;
        std::function<bool()> online;
    };
    static void setServerAccess(std::optional<ServerAccess> access);
    // Where the menu's tool entries go; tests record (none: the router).
    static void setNavigator(std::function<void(const QString &)> push);

    QVariantMap routeArgs() const { return m_routeArgs; }
    void setRouteArgs(const QVariantMap &args);
    // The page's inputs; starts the load.
    void open(LibraryArtist artist, PageColors colors);

    const LibraryArtist &artist() const { return m_artist; }
    const PageColors &colors() const { return m_colors; }
    QString artistId() const { return m_artist.id; }
    QString queryId() const;
    QString name() const { return m_artist.name; }
    QString biography() const { return m_artist.biography.value_or(QString()); }
    QVariantMap coverKey() const;
    QString countsText() const;
    double stars() const;
    bool showRatingBar() const;
    bool halfStars() const;
    bool starred() const { return m_artist.starred.has_value(); }
    bool ratingBusy() const { return m_ratingBusy; }
    bool hasDuplicates() const { return m_hasDuplicates; }
    bool hasUnorganized() const { return m_hasUnorganized; }
    bool loaded() const { return m_loaded; }
    QVariant backgroundColor() const;
    QVariant titleColor() const;
    QVariant primaryColor() const;
    QStringList tabTitles() const;
    bool hasSimilarTab() const;
    QVariantList menuItems() const;

    QCoro::Task<> loadArtistDetail();
    QCoro::Task<QList<LibrarySong>> loadArtistDetailSongs();
    QCoro::Task<> fetchArtistBiography();
    // A rating (star none) or a favourite change on the server. A refused
    // change puts back the rating shown before.
    QCoro::Task<> rateArtist(double rating, std::optional<bool> star = std::nullopt,
                             std::optional<QString> successText = std::nullopt,
                             std::optional<QString> failureText = std::nullopt);

    // The rating bar's new value.
    Q_INVOKABLE void rateStars(double stars);
    // A "More" menu entry by its action ("favorite", "duplicates", "unorganized").
    Q_INVOKABLE void triggerMenu(const QString &action);
    // The header picture's base size for a page body this wide.
    Q_INVOKABLE static double headerBaseSize(double bodyWidth);

    // The library id of an artist id: on Audio Station the text before the
    // last blank (the name without its number).
    static QString queryIdOf(const QString &artistId, MusicServerType server);

Q_SIGNALS:
    void changed();

private:
    LibraryArtist m_artist;
    PageColors m_colors;
    QVariantMap m_routeArgs;
    bool m_ratingBusy = false;
    bool m_hasDuplicates = false;
    bool m_hasUnorganized = false;
    bool m_loaded = false;
};

// The server the artist page and its tabs ask, and whether it is reachable.
std::shared_ptr<MusicServerApi> artistDetailServerApi();
bool artistDetailServerOnline();

// The "More" menu of an artist page, as data: its name as a title row, the
// favourite entry (not on Audio Station), the two tool entries.
struct ArtistMenuItem {
    QString kind; // "title" or "entry"
    QString title;
    QString icon;
    bool enabled = true;
    QString action;
};
QList<ArtistMenuItem> artistMenuItems(const LibraryArtist &artist, bool hasDuplicates,
                                      bool hasUnorganized, MusicServerType server);

// What the collapsing header shows at expansion e (1 open, 0 closed) for a
// base size b: the picture's size and opacity, the rating bar or not.
struct ArtistHeader {
    double pictureSize = 0;
    double pictureOpacity = 0;
    bool ratingBar = false;
    double stars = 0;
    bool halfStars = false;
    QString counts;
};
ArtistHeader buildArtistHeader(const LibraryArtist &artist, double expansion, double baseSize,
                               MusicServerType server);
