/*
 * Leads the router through the request log, custom content and feedback pages, puts each into a
 * state worth showing and saves a picture of it. Every step goes to a route, lets frames settle
 * and then saves, and the state objects are looked up only after that wait, when the navigator has
 * had time to show the page. Those objects are read from properties of the navigator's current
 * item, so they are used while their page is still open. A failed save or a missing state object
 * ends the run with -1.
 */
#include "helppagespictures.h"
#include "picturefile.h"

#include "servers/requestlog.h"
#include "ui/settings/customcontentsettingspagestate.h"
#include "ui/settings/feedbackpagestate.h"
#include "ui/shell/router.h"

#include <QCoroTimer>
#include <QQuickItem>
#include <QQuickWindow>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// One long wait and then ten updates 20 ms apart, about half a second in all, so that changes
// spread over several frames are drawn before the window is grabbed.
QCoro::Task<> settleFrames(QQuickWindow *window)
{
    co_await QCoro::sleepFor(300ms);
    for (int i = 0; i < 10; ++i) {
        window->update();
        co_await QCoro::sleepFor(20ms);
    }
}

// The page the navigator shows on top.
QObject *shownPage(QQuickWindow *window)
{
    // Null when the navigator is not found or its current item holds no object, so callers test
    // the result before reading a property from it.
    QObject *navigator = window->findChild<QObject *>(u"shellNavigator"_s);
    return navigator ? navigator->property("currentItem").value<QObject *>() : nullptr;
}

// A lyric search as the request log keeps it, its secrets masked on the way in.
void holdLyricExchange()
{
    const QString lyricService = u"https://lyrics.example.com/api/search"_s;
    RequestLogInterceptor log([lyricService] { return std::optional<QString>(lyricService); });
    HttpResponse answer;
    answer.request.url =
        QUrl(lyricService + u"?title=%E6%99%B4%E5%A4%A9&artist=Jay&token=abc123"_s);
    answer.request.headers = {{u"Authorization"_s, u"Bearer abc123"_s},
                              {u"Accept"_s, u"application/json"_s}};
    answer.statusCode = 200;
    answer.headers = {{u"Content-Type"_s, u"application/json; charset=utf-8"_s},
                      {u"Set-Cookie"_s, u"sid=1"_s}};
    answer.body = R"([{"id":"1","title":"晴天","lyrics":"[00:12.50]故事的小黄花"}])";
    log.onResponse(answer);
}

} // namespace

QCoro::Task<int> takeHelpPagesPictures(QQmlEngine *, QQuickWindow *window, QDir dir)
{
    int written = 0;

    // The exchange is held before the route is opened, so the log page has something to show when
    // it comes up; it is cleared again once the picture is saved.
    holdLyricExchange();
    Router::instance().go(u"/http_info"_s);
    co_await settleFrames(window);
    if (!savePicture(window, dir, u"http_info_exchange"_s))
        co_return -1;
    ++written;
    clearLastHttpExchange();

    // The quote service on, and its categories page over it.
    Router::instance().go(u"/settings/custom_content"_s);
    co_await settleFrames(window);
    auto *content =
        shownPage(window)
            ? shownPage(window)->property("contentModel").value<CustomContentSettingsPageState *>()
            : nullptr;
    if (!content)
        co_return -1;
    content->setQuoteOn(true);
    content->setCategoryOn(u"k"_s, true);
    content->setCategoryOn(u"i"_s, true);
    co_await settleFrames(window);
    if (!savePicture(window, dir, u"settings_custom_content_quotes"_s))
        co_return -1;
    ++written;
    // The categories page is given the state object of the page beneath it, so the quotes and the
    // two categories switched on above apply to it as well.
    Router::instance().pushPage(u"HitokotoTypePage"_s,
                                {{u"contentState"_s, QVariant::fromValue(content)}});
    co_await settleFrames(window);
    if (!savePicture(window, dir, u"hitokoto_types"_s))
        co_return -1;
    ++written;

    // The feedback page once the latest log has been asked for, and the log.
    Router::instance().go(u"/settings/feedback"_s);
    co_await settleFrames(window);
    auto *feedback = shownPage(window)
                         ? shownPage(window)->property("feedbackModel").value<FeedbackPageState *>()
                         : nullptr;
    if (!feedback)
        co_return -1;
    for (int press = 0; press < 3; ++press)
        feedback->sendFeedbackMail();
    // The kind is chosen after the three sends, so both changes are in the same picture.
    feedback->choose(int(FeedbackType::suggestion));
    co_await settleFrames(window);
    if (!savePicture(window, dir, u"settings_feedback_log_button"_s))
        co_return -1;
    ++written;
    Router::instance().pushPage(u"LatestLogPage"_s);
    co_await settleFrames(window);
    if (!savePicture(window, dir, u"latest_log"_s))
        co_return -1;
    ++written;

    Router::instance().go(u"/"_s);
    co_return written;
}
