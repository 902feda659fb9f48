/*
 * Passes now-playing updates on to the window title and the status bar, looking up the target on
 * each call and doing nothing when there is none.
 */
#include "shellnowplayingsurfaces.h"

#include "core/tasks.h"
#include "desktop/statusbarcontroller.h"
#include "windowmanager.h"

#include <QWindow>

using namespace Qt::StringLiterals;

void ShellNowPlayingSurfaces::setWindowTitle(const QString &title)
{
    // Before the window exists there is nothing to name; the next state sets it.
    if (QWindow *window = WindowManager::instance().window())
        window->setTitle(title);
}

bool ShellNowPlayingSurfaces::hasStatusBar() const
{
    return StatusBarController::instance() != nullptr;
}

// The controller's task goes to fireAndForget with a message prefix, so the caller gets no result
// back.
void ShellNowPlayingSurfaces::showStatusButtons(const QStringList &buttons)
{
    if (StatusBarController *controller = StatusBarController::instance())
        fireAndForget(controller->showStatusItems(buttons), u"显示状态栏失败："_s);
}

void ShellNowPlayingSurfaces::updateStatusLyric(const QString &lyric)
{
    if (StatusBarController *controller = StatusBarController::instance())
        fireAndForget(controller->updateLyrics(lyric), u"更新状态栏歌词失败："_s);
}
