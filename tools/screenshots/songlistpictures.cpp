/*
 * Builds its own scene with a song list view inside the running window's page area, instead of
 * navigating to a page, and drives the view's model: load every song, mark one as playing, take a
 * picture, then select rows and take another. The scene belongs to a unique_ptr and leaves the
 * window on return. The reader of the queue's id is static, shared by all models, and is therefore
 * reset at the end.
 */
#include "songlistpictures.h"
#include "picturefile.h"

#include "data/songrows.h"
#include "ui/library/songsourcemodel.h"

#include <QCoroTimer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include <cstdio>
#include <memory>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// The list fills the page area over a plain page background; in multi-select
// mode the bar the list publishes stands at the bottom, where the player bar
// area shows it.
const QByteArray kScene = QByteArrayLiteral(R"(
import QtQuick
import Velloria

Rectangle {
    property alias list: view
    anchors.fill: parent
    color: Theme.colors.background

    Component {
        id: batchBar
        MultiSelectActionBar {
            ToolbarButton { glyph: "\u2913"; label: caption; caption: AppTexts.pick("下载", "Download") }
            ToolbarButton { glyph: "\u2715"; label: caption; caption: AppTexts.pick("删除", "Delete") }
            ToolbarButton { glyph: "\u2630"; label: caption; caption: AppTexts.pick("添加到歌单", "Add to playlist") }
        }
    }

    SongSourceView {
        id: view
        anchors.fill: parent
        anchors.margins: 12
        anchors.bottomMargin: barSlot.height + 12
        bar: batchBar
        showLocate: true
    }

    Loader {
        id: barSlot
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: item ? item.implicitHeight : 0
        sourceComponent: GlobalFlags.multiSelectBar
    }
}
)");

// Gives animations time to end, then asks for a frame and waits for it, since update() returns
// before anything is drawn.
QCoro::Task<> settleFrame(QQuickWindow *window)
{
    co_await QCoro::sleepFor(300ms);
    window->update();
    co_await QCoro::sleepFor(50ms);
}

} // namespace

QCoro::Task<int> takeSongListPictures(QQmlEngine *engine, QQuickWindow *window, QDir dir)
{
    auto *area = window->findChild<QQuickItem *>(u"pageArea"_s);
    if (!area) {
        std::fprintf(stderr, "no page area for the song list\n");
        co_return -1;
    }
    QQmlComponent component(engine);
    component.setData(kScene, QUrl(u"qrc:/Velloria/ui/library/SongListPicture.qml"_s));
    std::unique_ptr<QObject> made(component.create(qmlContext(area)));
    auto *scene = qobject_cast<QQuickItem *>(made.get());
    if (!scene) {
        std::fprintf(stderr, "song list scene: %s\n", qPrintable(component.errorString()));
        co_return -1;
    }
    // The scene fills its parent, so it has no size until this call; its anchors follow once the
    // parent is known. Ownership stays with `made`.
    scene->setParentItem(area);
    // The scene's alias leads to the view, and the view's source property to the model that the
    // rest of this function works on.
    QObject *list = scene->property("list").value<QObject *>();
    auto *model = list ? list->property("source").value<SongSourceModel *>() : nullptr;
    if (!model)
        co_return -1;
    model->setType(SongSourceType::allMusic);
    model->load();
    // Waits up to four seconds, 200 times 20 ms. A count of 0 also keeps it waiting, so a load
    // that has not begun is not taken for a finished one.
    for (int i = 0; i < 200 && (model->loading() || model->count() == 0); ++i)
        co_await QCoro::sleepFor(20ms);
    // Row index 2 is dereferenced below, so fewer than three rows must stop here, not just an
    // empty list.
    if (model->count() < 3) {
        std::fprintf(stderr, "the song list is empty\n");
        co_return -1;
    }
    // The third row plays: the queue came from this list.
    SongSourceModel::setQueueIdReader([] { return u"all_music"_s; });
    model->setCurrentSongId(model->visibleRow(2)->id);
    model->setPlaying(true);
    co_await settleFrame(window);
    int written = 0;
    if (!savePicture(window, dir, u"songlist"_s))
        co_return -1;
    ++written;

    // The bar is published with the mode. The scene's loader then shows it at the bottom, and the
    // list's bottom margin grows by its height.
    model->toggleMultiSelect(list->property("bar").value<QQmlComponent *>());
    model->toggleSelected(0);
    model->toggleSelected(3);
    model->toggleSelected(4);
    co_await settleFrame(window);
    if (!savePicture(window, dir, u"songlist_multiselect"_s))
        co_return -1;
    ++written;
    // The bar is a component of this scene, which is destroyed on return, so the mode is left
    // first.
    model->toggleMultiSelect();
    SongSourceModel::setQueueIdReader({});
    co_return written;
}
