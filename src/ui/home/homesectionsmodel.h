#pragma once

#include "data/entities.h"
#include "playback/queuestate.h"
#include "ui/library/songlistpageargs.h"

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QQmlParserStatus>
#include <QVariantList>

class HomeDataNotifier;

// The columns of the suggestion grid at a width: one per 300 pixels, 1 to 3.
int suggestionGridColumns(double width);

// The arguments of the "/songs" pages the home sections open.
SongListPageArgs suggestionRouteArgs(const std::optional<QString> &todayText,
                                     const std::optional<QString> &dailyKey, bool chinese);
SongListPageArgs albumRouteArgs(const LibraryAlbum &album, bool chinese);

// The home page's section list: what each section shows, read from the
// HomeDataNotifier of its engine (or one a test gives), and what a tap does.
// Rows are maps: cards {coverKey, title, subtitle}, suggestion cells
// {coverKey, title, subtitle}.
class HomeSectionsModel : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(double availableWidth READ availableWidth WRITE setAvailableWidth NOTIFY
                   availableWidthChanged)
    Q_PROPERTY(bool refreshable READ refreshable WRITE setRefreshable NOTIFY refreshableChanged)
    Q_PROPERTY(int suggestionColumns READ suggestionColumns NOTIFY availableWidthChanged)
    Q_PROPERTY(bool songMode READ songMode NOTIFY changed)
    Q_PROPERTY(QVariantList recentAlbums READ recentAlbums NOTIFY changed)
    Q_PROPERTY(bool recentAlbumsLoaded READ recentAlbumsLoaded NOTIFY changed)
    Q_PROPERTY(QVariantList suggestions READ suggestions NOTIFY changed)
    Q_PROPERTY(QVariantList recentlyPlayed READ recentlyPlayed NOTIFY changed)
    Q_PROPERTY(QVariantList mostPlayed READ mostPlayed NOTIFY changed)
    Q_PROPERTY(QVariantList randomAlbums READ randomAlbums NOTIFY changed)
    Q_PROPERTY(bool refreshing READ refreshing NOTIFY refreshingChanged)
public:
    explicit HomeSectionsModel(QObject *parent = nullptr);

    // Reads this notifier instead of its engine's.
    void setNotifier(HomeDataNotifier *notifier);

    double availableWidth() const { return m_width; }
    void setAvailableWidth(double width);
    bool refreshable() const { return m_refreshable; }
    void setRefreshable(bool refreshable);
    int suggestionColumns() const { return suggestionGridColumns(m_width); }
    bool songMode() const;
    bool refreshing() const { return m_refreshing; }

    QVariantList recentAlbums() const;
    // Whether the first load of the sections has given Recently Added its
    // list; until then the page is loading, not empty.
    bool recentAlbumsLoaded() const;
    // The first columns x 3 songs; empty (the section hidden) without any.
    QVariantList suggestions() const;
    QVariantList recentlyPlayed() const;
    QVariantList mostPlayed() const;
    QVariantList randomAlbums() const;

    // An album card's page: section "recentAlbums", "recentlyPlayed",
    // "mostPlayed" or "randomAlbums".
    Q_INVOKABLE void openAlbum(const QString &section, int index);
    // The "more" button.
    Q_INVOKABLE void openSuggestions();
    Q_INVOKABLE void openSearch();
    // Plays the section's songs from that one: "suggestions",
    // "recentlyPlayed", "mostPlayed".
    Q_INVOKABLE void playFrom(const QString &section, int index);
    // Pull-to-refresh: a new daily key, then every section again; only where
    // the list is refreshable.
    Q_INVOKABLE void refresh();

    // Where a tap on an album card goes; empty past the end.
    QString albumLocation(const QString &section, int index) const;

    void classBegin() override {}
    void componentComplete() override;

Q_SIGNALS:
    void changed();
    void availableWidthChanged();
    void refreshableChanged();
    void refreshingChanged();

private:
    const QList<LibraryAlbum> *albumsOf(const QString &section) const;

    QPointer<HomeDataNotifier> m_notifier;
    double m_width = 0;
    bool m_refreshable = false;
    bool m_refreshing = false;
};
