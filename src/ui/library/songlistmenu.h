#pragma once

#include "core/enums.h"
#include "filepicker.h"
#include "playlistediting.h"
#include "songlistpageargs.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>

class SongListPageModel;

// The song list page's "More" menu: the actions on the whole list.

struct SongListMenuEntry {
    QString title;
    // None for the album favourite, which is no menu action of its own.
    std::optional<PopupMenuType> action;
    bool enabled = true;
    bool destructive = false;
    bool operator==(const SongListMenuEntry &) const = default;
};

struct SongListMenuEntries {
    // The header's second line refreshes the list instead of showing the subtitle.
    bool headerRefreshes = false;
    // The row of three compact entries, then the entries below it.
    QList<SongListMenuEntry> compact;
    QList<SongListMenuEntry> entries;
};

// The entries for a page kind, the current server and the album's star.
SongListMenuEntries songListMenuEntries(std::optional<SongSourceType> page,
                                        std::optional<MusicServerType> server, bool albumStarred);
// The sort sheet's rows, the current sort ticked; values are SortType.
QList<FilterSheetRow> songListSortRows(std::optional<SongSourceType> page,
                                       std::optional<SortType> current);
// The recommendation-count sheet's rows, the current count ticked.
QList<FilterSheetRow> suggestionSizeRows(int current);

// What a menu action needs beyond the page: the window, its file dialogs
// and, after a deleted playlist, closing the page.
struct SongListMenuContext {
    EditView view;
    std::shared_ptr<FilePicker> picker;
    // The sheets by their kind ("sort", "suggestionSize"); the chosen row's
    // value, or none when dismissed.
    std::function<QCoro::Task<std::optional<int>>(QString title, QList<FilterSheetRow> rows)>
        chooseRow;
    std::function<QCoro::Task<>()> reloadPlaylists;
    std::function<void()> closePage;
};

// Runs a menu action once the menu has closed (200 ms).
QCoro::Task<> runSongListMenuAction(QPointer<SongListPageModel> page, SongListMenuContext context,
                                    PopupMenuType action);
// The album favourite: stars the album, or unstars it when it is starred.
QCoro::Task<> toggleAlbumFavorite(QPointer<SongListPageModel> page);

// The menu for QML, built again each time it opens.
class SongListMenuModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject *page READ page WRITE setPage NOTIFY changed)
    // {title, subtitle, refreshes, cover}, [{title, action, enabled, favourite}],
    // [{title, action, destructive}]
    Q_PROPERTY(QVariantMap header READ header NOTIFY changed)
    Q_PROPERTY(QVariantList compact READ compact NOTIFY changed)
    Q_PROPERTY(QVariantList entries READ entries NOTIFY changed)
public:
    explicit SongListMenuModel(QObject *parent = nullptr);

    QObject *page() const;
    void setPage(QObject *page);
    QVariantMap header() const { return m_header; }
    QVariantList compact() const { return m_compact; }
    QVariantList entries() const { return m_entries; }

    // Reads the page's kind, album and songs again.
    Q_INVOKABLE void rebuild();
    Q_INVOKABLE void run(int action);
    // The header entry: a refresh on the lists that offer one, else nothing.
    Q_INVOKABLE void refreshFromHeader();
    Q_INVOKABLE void favorite();

    // Tests run the menu's actions in a context of their own.
    static void setContextMaker(std::function<SongListMenuContext(SongListMenuModel *)> maker);

Q_SIGNALS:
    void changed();
    // After the playlist's deletion, whatever its outcome.
    void closePageRequested();

private:
    SongListMenuContext context();

    QPointer<SongListPageModel> m_page;
    QVariantMap m_header;
    QVariantList m_compact;
    QVariantList m_entries;
};
