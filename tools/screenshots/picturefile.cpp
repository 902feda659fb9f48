/*
 * Shared helpers of the picture takers: saving a window grab, finding a visible item by object
 * name, and waiting for a page by polling with that search.
 */
#include "picturefile.h"

#include <QCoro/QCoroTimer>
#include <QImage>
#include <QQuickItem>

#include <cstdio>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

bool savePicture(QQuickWindow *window, const QDir &dir, const QString &name)
{
    const QString path = dir.filePath(name + u".png"_s);
    if (window->grabWindow().save(path))
        return true;
    std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    return false;
}

// Searches depth first, the item itself before its children; a hidden match does not end the
// search, its children are still tried.
QQuickItem *visibleNamed(QQuickItem *root, const QString &name)
{
    if (!root)
        return nullptr;
    if (root->objectName() == name && root->isVisible())
        return root;
    for (QQuickItem *child : root->childItems())
        if (QQuickItem *found = visibleNamed(child, name))
            return found;
    return nullptr;
}

QCoro::Task<QQuickItem *> settledPage(QQuickWindow *window, QString name,
                                      std::function<bool(QQuickItem *)> ready)
{
    QQuickItem *page = nullptr;
    // 250 rounds of 20 ms make the five seconds; a round with a busy navigator does not look for
    // the page.
    for (int i = 0; i < 250; ++i) {
        co_await QCoro::sleepFor(20ms);
        QObject *navigator = window->findChild<QObject *>(u"shellNavigator"_s);
        if (navigator && navigator->property("busy").toBool())
            continue;
        page = visibleNamed(window->contentItem(), name);
        if (page && ready(page))
            break;
    }
    co_await QCoro::sleepFor(500ms);
    window->update();
    co_await QCoro::sleepFor(50ms);
    // After a timeout this can be a visible page for which ready never gave true.
    co_return page;
}
