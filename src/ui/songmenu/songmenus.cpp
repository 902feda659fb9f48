/*
 * Shows the song action menu and gives QML awaitable versions of it and of the panels in
 * songpanels.h. A call from QML enters SongMenus, which starts a task with a guarded engine
 * pointer; the task loads songs by id, checks the engine again and calls the free function that
 * opens the panel. The user's choice comes back as the panel's result string.
 */
#include "songmenus.h"

#include "core/localization.h"
#include "core/logging.h"
#include "core/tasks.h"
#include "data/songqueries.h"
#include "songactionmenumodel.h"
#include "songfiledialogs.h"
#include "songpanels.h"
#include "ui/appstate/appnotifiers.h"
#include "ui/overlay/shelltimers.h"

#include <QCoroQml>
#include <QQmlComponent>

using namespace Qt::StringLiterals;

namespace {

// The engine may be destroyed during the query, so the toast needs it alive; the song is returned
// either way and menuByIdTask checks the engine itself.
QCoro::Task<std::optional<LibrarySong>> songForMenu(QQmlEngine *engine, QString songId)
{
    const QPointer<QQmlEngine> alive(engine);
    std::optional<LibrarySong> song = co_await getLibrarySongById(songId);
    if (!song && alive)
        if (auto *overlay = appNotifier<ModalOverlayNotifier>(alive.data()))
            overlay->closeOverlayWithErrorToast(
                pickText(u"歌曲信息获取失败"_s, u"Failed to get song info"_s));
    co_return song;
}

QCoro::Task<QVariant> menuByIdTask(QPointer<QQmlEngine> engine, QString songId, bool showRemove)
{
    const std::optional<LibrarySong> song = co_await songForMenu(engine, songId);
    if (!song || !engine)
        co_return QVariant();
    const bool removed = co_await openSongActionMenu(engine, *song, showRemove);
    co_return removed ? QVariant(u"removeFromSongList"_s) : QVariant();
}

// Ends without a dialog or a toast when none of the ids yields a song.
QCoro::Task<QVariant> deleteByIdsTask(QPointer<QQmlEngine> engine, QStringList songIds)
{
    const QList<LibrarySong> songs = co_await getLibrarySongsByIds(songIds);
    if (!engine || songs.isEmpty())
        co_return QVariant();
    co_await openDeleteLocalFilesDialog(engine, songs);
    co_return QVariant();
}

// Gives a task without a result the QVariant result that the other QML calls have; the value is
// always an invalid QVariant.
QCoro::Task<QVariant> asQmlTask(QCoro::Task<> task)
{
    co_await std::move(task);
    co_return QVariant();
}

} // namespace

QCoro::Task<bool> openSongActionMenu(QQmlEngine *engine, LibrarySong song, bool showRemove)
{
    auto *menu = new SongActionMenuModel(engine, std::move(song), showRemove);
    // Keeps the QML garbage collector from deleting the model while the panel uses it;
    // releaseAfterClose frees it instead.
    QQmlEngine::setObjectOwnership(menu, QQmlEngine::CppOwnership);
    // Becomes null if the model is destroyed while the panel is open, and releaseAfterClose then
    // does nothing.
    const QPointer<SongActionMenuModel> guard(menu);
    QVariantMap properties;
    properties.insert(u"menu"_s, QVariant::fromValue(menu));
    const QVariant result = co_await showModulePanel(engine, u"SongActionMenu"_s, properties);
    releaseAfterClose(guard);
    // Any other result, such as an empty one, counts as not removed. menuByIdTask sends this same
    // string on to QML.
    co_return result.toString() == u"removeFromSongList"_s;
}

SongMenus::SongMenus(QQmlEngine *engine, QObject *parent) : QObject(parent), m_engine(engine)
{
    // QCoro's QML types must be registered before QML can use a returned QmlTask; the static runs
    // this once, however many instances are made.
    static const bool registered = [] {
        QCoro::Qml::registerTypes();
        return true;
    }();
    Q_UNUSED(registered);
}

SongMenus *SongMenus::create(QQmlEngine *engine, QJSEngine *)
{
    return new SongMenus(engine);
}

QCoro::QmlTask SongMenus::openSongActionMenu(const QString &songId, bool showRemove)
{
    return menuByIdTask(m_engine, songId, showRemove);
}

QCoro::QmlTask SongMenus::openDeleteLocalFilesDialog(const QStringList &songIds)
{
    return deleteByIdsTask(m_engine, songIds);
}

QCoro::QmlTask SongMenus::openSleepTimerDialog()
{
    // The leading :: is required: the member of the same name hides the free function.
    return asQmlTask(::openSleepTimerDialog(m_engine));
}

QCoro::QmlTask SongMenus::openSpeedPanel()
{
    return asQmlTask(::openSpeedPanel(m_engine));
}
