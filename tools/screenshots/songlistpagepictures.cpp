/*
 * Walks the running app through the states of its song list page and saves a picture of each. A
 * stage navigates with the router, waits in settledPage for the page's model, then drives the
 * models and QML items directly and sleeps long enough for panels to appear before savePicture.
 * The stages share one window and router, so a panel opened by one is closed before the next
 * picture needs the page. A failed picture ends the run with -1 and leaves the window as it stands
 * then.
 */
#include "songlistpagepictures.h"
#include "picturefile.h"

#include "data/folderqueries.h"
#include "data/songlistqueries.h"
#include "data/songqueries.h"
#include "core/tasks.h"
#include "ui/appstate/appnotifiers.h"
#include "core/localization.h"
#include "ui/library/playlistediting.h"
#include "ui/overlay/modulepanels.h"
#include "ui/library/songlistpageargs.h"
#include "ui/library/songlistpagemodel.h"
#include "ui/library/songlistmenu.h"
#include "ui/library/songsourcemodel.h"
#include "ui/overlay/modaloverlaynotifier.h"
#include "ui/shell/router.h"

#include <QCoroTimer>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include <cstdio>
#include <memory>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// Until the page has loaded (or shows its placeholder) and a frame shows it.
QCoro::Task<SongListPageModel *> settledPage(QQuickWindow *window)
{
    // Looks up to 250 times, 20 ms apart, so the wait ends after about five seconds. When time
    // runs out the last model found is still returned, so a non-null result does not prove that
    // loading finished; null means that no page model was found.
    SongListPageModel *model = nullptr;
    for (int i = 0; i < 250; ++i) {
        co_await QCoro::sleepFor(20ms);
        QObject *navigator = window->findChild<QObject *>(u"shellNavigator"_s);
        // While the navigator is busy the page is not looked at, so that the page being left is
        // not taken for the one being opened.
        if (navigator && navigator->property("busy").toBool())
            continue;
        QQuickItem *page = visibleNamed(window->contentItem(), u"songListPage"_s);
        model = page ? page->findChild<SongListPageModel *>() : nullptr;
        // A model that is not loading may still be waiting for its arguments, so both are asked
        // for.
        if (model && !model->loading() && model->args())
            break;
    }
    // The extra time lets the page come to rest after loading. update() just requests a frame; the
    // sleep after it returns to the event loop, where the frame can be drawn.
    co_await QCoro::sleepFor(400ms);
    window->update();
    co_await QCoro::sleepFor(50ms);
    co_return model;
}

// The menu of the page of that type on screen.
SongListMenuModel *menuModelOf(QQuickWindow *window, const QString &type)
{
    // Matches on the type of the page that a menu model belongs to, so a menu left from another
    // kind of list is passed over. Gives null when no page is visible or no menu fits.
    QQuickItem *page = visibleNamed(window->contentItem(), u"songListPage"_s);
    if (!page)
        return nullptr;
    // The cast gives null for a menu without a song list page, and the condition then skips it.
    for (auto *model : page->findChildren<SongListMenuModel *>())
        if (auto *pageModel = qobject_cast<SongListPageModel *>(model->page());
            pageModel && pageModel->type() == type)
            return model;
    return nullptr;
}

// Turns a task with a result into one without, as fireAndForget is given here. The task is taken
// by value, so this coroutine's frame keeps it alive until it has finished.
QCoro::Task<> discardShown(QCoro::Task<QVariant> shown)
{
    co_await std::move(shown);
}

} // namespace

QCoro::Task<int> takeSongListPagePictures(QQuickWindow *window, QDir dir)
{
    const QList<LibrarySong> songs = co_await getAllLibrarySongs(SortType::addTimeAsc);
    const QList<SongList> playlists = co_await getAllSongLists();
    const std::optional<LibraryFolder> root = co_await loadFolder(std::nullopt);
    // Points into `songs`, which lives in the coroutine's frame and is not changed, so the pointer
    // stays valid across every co_await below. Null stands for an empty library and switches off
    // the stages that scroll the list.
    const LibrarySong *song = songs.isEmpty() ? nullptr : &songs.first();

    // The first string of a pair names the picture, the first field of the arguments is the page's
    // type. They differ in the last row, where the type "podcasts" is saved as
    // songlistpage_unknown. Without a song or a playlist, the album and playlist rows keep a
    // made-up title and an empty id, so these pages are still pictured.
    QList<std::pair<QString, SongListPageArgs>> pages = {
        {u"all_music"_s, {u"all_music"_s, u"Songs"_s, u""_s, u""_s}},
        {u"local_music"_s, {u"local_music"_s, u"Local"_s, u""_s, u""_s}},
        {u"starred_music"_s, {u"starred_music"_s, u"Favorite Songs"_s, u""_s, u""_s}},
        {u"suggest"_s, {u"suggest"_s, u"Suggestions"_s, u""_s, u""_s}},
        {u"album"_s,
         {u"album"_s, song ? song->album : u"Album"_s, u"year: 2001"_s,
          song ? song->albumId : u""_s}},
        {u"song_list"_s,
         {u"song_list"_s, playlists.isEmpty() ? u"Playlist"_s : playlists.first().name,
          u"Created at: 2 days ago"_s, playlists.isEmpty() ? u""_s : playlists.first().id}},
        {u"folder"_s, {u"folder"_s, u"Root folder"_s, u""_s, u""_s}},
        {u"unknown"_s, {u"podcasts"_s, u"Podcasts"_s, u""_s, u""_s}},
    };
    Q_UNUSED(root);
    int written = 0;
    for (const auto &[name, args] : pages) {
        if (!Router::instance().go(songListPageLocation(args))) {
            std::fprintf(stderr, "no song list page for %s\n", qPrintable(name));
            co_return -1;
        }
        SongListPageModel *model = co_await settledPage(window);
        // Null here means that the page did not come up in time, which ends the run, unlike the
        // later stages that skip what they cannot find.
        if (!model) {
            std::fprintf(stderr, "the song list page for %s did not settle\n", qPrintable(name));
            co_return -1;
        }
        if (!savePicture(window, dir, u"songlistpage_"_s + name))
            co_return -1;
        ++written;
    }

    // A playlist's page in multi-select mode with its batch bar, then the
    // add-to-playlist sheet for the selection.
    if (!playlists.isEmpty()) {
        const SongList &playlist = playlists.first();
        Router::instance().go(songListPageLocation(
            {u"song_list"_s, playlist.name, u"Created at: 2 days ago"_s, playlist.id}));
        SongListPageModel *model = co_await settledPage(window);
        QQuickItem *list = visibleNamed(window->contentItem(), u"songSourceView"_s);
        SongSourceModel *source = model ? model->source() : nullptr;
        // Rows 0 and 2 get selected, so at least three rows are needed; a shorter playlist skips
        // this stage without failing the run.
        if (source && list && source->count() > 2) {
            // Passing the list's own bar component turns multi-select on with that bar; the call
            // without an argument further down turns it off.
            source->toggleMultiSelect(list->property("bar").value<QQmlComponent *>());
            source->toggleSelected(0);
            source->toggleSelected(2);
            co_await QCoro::sleepFor(400ms);
            if (!savePicture(window, dir, u"songlistpage_song_list_multiselect"_s))
                co_return -1;
            ++written;
            // Started without being awaited, because the picture has to be taken while the sheet
            // is still open. The sleep after it gives the sheet time to slide in.
            fireAndForget(showAddToPlaylistSheet(qmlEngine(list), source->selectedSongIds()),
                          u"打开添加到歌单失败："_s);
            co_await QCoro::sleepFor(900ms);
            if (!savePicture(window, dir, u"addtoplaylistsheet"_s))
                co_return -1;
            ++written;
            auto *overlay = appNotifier<ModalOverlayNotifier>(qmlEngine(list));
            // The sheet has to be gone before the question is shown, or both would be in the next
            // picture. The same notifier closes the question later, so the pointer is kept.
            if (overlay)
                co_await overlay->closeModalOverlay();
            // The question before songs leave the playlist.
            const QString subject =
                removalSubject(source, source->selectedSongIds(), isChineseLocale());
            // Becomes the dialog's properties; the sentence is built here because it depends on
            // the selection and on the language.
            QVariantMap question;
            const QString message =
                isChineseLocale()
                    ? u"确定要从歌单中移除 "_s + subject + u"吗？"_s
                    : u"Are you sure you want to remove "_s + subject + u" from the playlist?"_s;
            question.insert(u"message"_s, message);
            // The answer is dropped by discardShown, so nothing here removes songs from the
            // playlist, however the dialog ends.
            fireAndForget(discardShown(showModulePanel(
                              qmlEngine(list), u"RemoveSongsConfirmDialog"_s, question,
                              {.centeredInLandscape = true, .centeredInPortrait = true})),
                          u"显示对话框失败："_s);
            co_await QCoro::sleepFor(900ms);
            if (!savePicture(window, dir, u"removesongsconfirm"_s))
                co_return -1;
            ++written;
            if (overlay)
                co_await overlay->closeModalOverlay();
            // Turns multi-select off again, since the next stage opens the same playlist and wants
            // its page without the batch bar.
            source->toggleMultiSelect();
        }
    }

    // The page's "More" menu of a playlist, then its sort sheet and, on the
    // suggestions, the recommendation-count sheet.
    if (!playlists.isEmpty()) {
        const SongList &playlist = playlists.first();
        Router::instance().go(songListPageLocation(
            {u"song_list"_s, playlist.name, u"Created at: 2 days ago"_s, playlist.id}));
        co_await settledPage(window);
        QQuickItem *more = visibleNamed(window->contentItem(), u"songListMoreButton"_s);
        // Searched below the button, because the menu is its child object and not an item of the
        // page's own.
        auto *menu = more ? more->findChild<QObject *>(u"songListMenu"_s) : nullptr;
        SongListMenuModel *menuModel = menuModelOf(window, u"song_list"_s);
        // A playlist page is expected to have its menu, so a missing piece is an error here; the
        // suggestions stage below skips its pictures instead.
        if (!more || !menu || !menuModel) {
            std::fprintf(stderr, "no song list menu\n");
            co_return -1;
        }
        // Emits the button's signal through the meta-object system, which runs its QML handler
        // without a pointer event.
        QMetaObject::invokeMethod(more, "clicked");
        co_await QCoro::sleepFor(500ms);
        if (!savePicture(window, dir, u"songlistmenu"_s))
            co_return -1;
        // The menu is closed first and its action then run on the model, as if the entry had been
        // chosen, so the sheet is pictured without the menu over it.
        QMetaObject::invokeMethod(menu, "close");
        menuModel->run(int(PopupMenuType::sort));
        co_await QCoro::sleepFor(1100ms);
        if (!savePicture(window, dir, u"songlistsortsheet"_s))
            co_return -1;
        auto *overlay = appNotifier<ModalOverlayNotifier>(qmlEngine(more));
        if (overlay)
            co_await overlay->closeModalOverlay();
        // Brings up the confirmation. Closing the overlay afterwards leaves the question
        // unanswered.
        menuModel->run(int(PopupMenuType::delete_));
        co_await QCoro::sleepFor(1100ms);
        if (!savePicture(window, dir, u"songlistdeleteconfirm"_s))
            co_return -1;
        if (overlay)
            co_await overlay->closeModalOverlay();
        // Added in one go for the menu, the sort sheet and the confirmation: a failure of any of
        // them has already returned.
        written += 3;
    }
    {
        Router::instance().go(songListPageLocation({u"suggest"_s, u"Suggestions"_s, u""_s, u""_s}));
        co_await settledPage(window);
        QQuickItem *more = visibleNamed(window->contentItem(), u"songListMoreButton"_s);
        SongListMenuModel *menuModel = menuModelOf(window, u"suggest"_s);
        if (more && menuModel) {
            QMetaObject::invokeMethod(more, "clicked");
            co_await QCoro::sleepFor(500ms);
            if (!savePicture(window, dir, u"songlistmenu_suggest"_s))
                co_return -1;
            // Unlike the playlist's menu this one is optional: when it is not found there is
            // nothing to close, and the sheet is still opened through the model.
            if (auto *menu = more->findChild<QObject *>(u"songListMenu"_s))
                QMetaObject::invokeMethod(menu, "close");
            menuModel->run(int(PopupMenuType::suggestionSize));
            co_await QCoro::sleepFor(1100ms);
            if (!savePicture(window, dir, u"songlistsuggestionsheet"_s))
                co_return -1;
            if (auto *overlay = appNotifier<ModalOverlayNotifier>(qmlEngine(more)))
                co_await overlay->closeModalOverlay();
            written += 2;
        }
    }
    // The list of every song, filtered to the favourites and scrolled until its title collapsed
    // into the toolbar.
    if (song) {
        Router::instance().go(songListPageLocation({u"all_music"_s, u"Songs"_s, u""_s, u""_s}));
        SongListPageModel *model = co_await settledPage(window);
        QQuickItem *list = visibleNamed(window->contentItem(), u"songSourceView"_s);
        if (model && model->source() && list) {
            // One filter is set and cleared before the favourites are chosen, so the picture shows
            // the favourites filter as it stands after a clear.
            model->chooseFilter(int(FilterMenuAction::multipleVersions));
            model->chooseFilter(int(FilterMenuAction::clear));
            model->chooseFilter(int(FilterMenuAction::starred));
            // A list view's content need not begin at 0, so the distance is counted from originY:
            // an origin of -80 gives a contentY of 220.
            list->setProperty("contentY", list->property("originY").toDouble() + 300);
            co_await QCoro::sleepFor(300ms);
            if (!savePicture(window, dir, u"songlistpage_filtered_collapsed"_s))
                co_return -1;
            ++written;
        }
    }
    // The list of every song scrolled: rows under the pinned bar and the
    // player bar, then its end clear of the player bar.
    if (song) {
        Router::instance().go(songListPageLocation({u"all_music"_s, u"Songs"_s, u""_s, u""_s}));
        co_await settledPage(window);
        QQuickItem *list = visibleNamed(window->contentItem(), u"songSourceView"_s);
        if (list) {
            const double origin = list->property("originY").toDouble();
            // With an origin of 0 this is 798, and with an origin of -100 it is 698.
            list->setProperty("contentY", origin + 64 * 12 + 30);
            co_await QCoro::sleepFor(300ms);
            if (!savePicture(window, dir, u"songlistpage_scrolled"_s))
                co_return -1;
            // The view works out its own end, so no content height has to be read here.
            QMetaObject::invokeMethod(list, "positionViewAtEnd");
            co_await QCoro::sleepFor(300ms);
            if (!savePicture(window, dir, u"songlistpage_scrolled_end"_s))
                co_return -1;
            written += 2;
        }
    }
    // The colour row of the lyric settings, over the page, its second colour chosen.
    if (QQuickItem *area = window->findChild<QQuickItem *>(u"pageArea"_s)) {
        QQmlComponent component(qmlEngine(area));
        // The URL is the base against which the inline QML resolves names and the place its errors
        // report; the source itself comes from the byte array.
        component.setData(QByteArrayLiteral(R"(
import QtQuick
import Velloria
Rectangle {
    anchors.left: parent.left
    anchors.right: parent.right
    anchors.bottom: parent.bottom
    height: 120
    color: Theme.colors.surface
    ColorSwatchPicker {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        selected: "#000000"
    }
}
)"),
                          QUrl(u"qrc:/Velloria/ui/components/SwatchPicture.qml"_s));
        // Parented before its bindings run, so its anchors find the page.
        std::unique_ptr<QObject> made(component.beginCreate(qmlContext(area)));
        auto *row = qobject_cast<QQuickItem *>(made.get());
        // beginCreate gives null when the inline QML does not compile, and errorString then tells
        // why. A root object that is not an item ends here too.
        if (!row) {
            std::fprintf(stderr, "swatch row: %s\n", qPrintable(component.errorString()));
            co_return -1;
        }
        // Sets the visual parent alone. The unique_ptr remains the owner, so the row leaves the
        // page when this block ends.
        row->setParentItem(area);
        // Must follow beginCreate: it finishes the creation, and the bindings run with the parent
        // already set.
        component.completeCreate();
        co_await QCoro::sleepFor(300ms);
        if (!savePicture(window, dir, u"colorswatches"_s))
            co_return -1;
        ++written;
    }
    // Goes back to the root route, so whatever is pictured next does not start on a scrolled list.
    Router::instance().go(u"/"_s);
    co_return written;
}
