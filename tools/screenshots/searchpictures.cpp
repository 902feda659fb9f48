/*
 * Photographs the search page with its history, with results and in multi-select mode. A search
 * word is taken from the library and a sample history replaces the stored one while the pictures
 * are taken; the stored one is written back at the end. settledSearchPage is called after each
 * navigation and gives the page's model, whose source the last picture uses to select a song.
 */
#include "searchpictures.h"
#include "picturefile.h"

#include "core/appsettings.h"
#include "core/settingsstore.h"
#include "data/songqueries.h"
#include "ui/library/songsourcemodel.h"
#include "ui/search/searchhistory.h"
#include "ui/search/searchpagemodel.h"
#include "ui/shell/router.h"

#include <QCoroTimer>
#include <QQuickItem>
#include <QQuickWindow>

#include <cstdio>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// Until the page's search has ended and a frame shows it.
QCoro::Task<SearchPageModel *> settledSearchPage(QQuickWindow *window)
{
    SearchPageModel *model = nullptr;
    // Polls for up to about five seconds, 250 rounds of 20 ms, and skips the rounds in which the
    // navigator is busy.
    for (int i = 0; i < 250; ++i) {
        co_await QCoro::sleepFor(20ms);
        QObject *navigator = window->findChild<QObject *>(u"shellNavigator"_s);
        if (navigator && navigator->property("busy").toBool())
            continue;
        QQuickItem *page = visibleNamed(window->contentItem(), u"searchPage"_s);
        model = page ? page->findChild<SearchPageModel *>() : nullptr;
        // An empty text is ready as soon as no search runs, which is the history view; with a text
        // the search must also have been done, or the page would pass before its search began.
        if (model && !model->searching() && (model->searchText().isEmpty() || model->searched()))
            break;
    }
    co_await QCoro::sleepFor(500ms);
    window->update();
    co_await QCoro::sleepFor(50ms);
    co_return model;
}

} // namespace

QCoro::Task<int> takeSearchPictures(QQuickWindow *window, QDir dir)
{
    // A word of the library that finds something: the first song's album's.
    const QList<LibrarySong> songs = co_await getAllLibrarySongs(SortType::addTimeAsc);
    // The album's first word, cut to 12 characters: "Morning Light" gives "Morning". An empty
    // library falls back to "love".
    const QString text =
        songs.isEmpty() ? u"love"_s : songs.first().album.section(u' ', 0, 0).left(12);
    // A copy, taken before the sample entries overwrite the setting.
    const QStringList saved = AppSettings::library().searchHistory;
    AppSettings::library().searchHistory = {
        text,    u"love"_s, u"月光"_s, u"AC/DC"_s, u"a rather long search text that is cut"_s,
        u"x+y"_s};
    saveLibrarySettings();

    int written = 0;
    Router::instance().go(u"/"_s);
    Router::instance().push(u"/search"_s);
    // A null model ends it before the save, so no picture is written when the page never showed.
    if (!co_await settledSearchPage(window) || !savePicture(window, dir, u"search_history"_s))
        co_return -1;
    ++written;

    Router::instance().go(u"/"_s);
    Router::instance().push(searchLocation(text));
    SearchPageModel *model = co_await settledSearchPage(window);
    if (!model || !savePicture(window, dir, u"search_results"_s))
        co_return -1;
    ++written;

    // Through the heading's button, so the player bar shows the batch actions.
    QQuickItem *multiSelect = visibleNamed(window->contentItem(), u"searchMultiSelect"_s);
    // Without the heading's button or a song source this picture is left out and the count stays
    // at 2.
    if (multiSelect && model->source()) {
        QMetaObject::invokeMethod(multiSelect, "clicked");
        // Selects the first row, so the mode is shown with a song chosen.
        model->source()->toggleSelected(0);
        co_await QCoro::sleepFor(300ms);
        window->update();
        co_await QCoro::sleepFor(50ms);
        if (!savePicture(window, dir, u"search_multiselect"_s))
            co_return -1;
        ++written;
        // The second click leaves the multi-select mode again.
        QMetaObject::invokeMethod(multiSelect, "clicked");
    }

    AppSettings::library().searchHistory = saved;
    saveLibrarySettings();
    Router::instance().go(u"/"_s);
    co_return written;
}
