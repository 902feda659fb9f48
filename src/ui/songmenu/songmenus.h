#pragma once

#include "data/entities.h"
#include "ui/overlay/modulepanels.h"

#include <QCoroQmlTask>
#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QStringList>

#include <functional>
#include <optional>

class QQmlEngine;

// The openers of the song action menu and of the panels it leads to, for
// every view that shows them: each shows its panel in the modal overlay of
// the engine's window and ends when the panel has gone.

// The menu for a song; true when the user chose "Remove" (what that does is
// the opener's list's business).
QCoro::Task<bool> openSongActionMenu(QQmlEngine *engine, LibrarySong song, bool showRemove);
QCoro::Task<> openDeleteLocalFilesDialog(QQmlEngine *engine, QList<LibrarySong> songs);
// The chooser while no timer runs, else the offer to cancel the running one.
QCoro::Task<> openSleepTimerDialog(QQmlEngine *engine);
QCoro::Task<> openSpeedPanel(QQmlEngine *engine);

// Lets the now-playing page and panel open this menu and the delete dialog,
// which they reach through hooks of their own.
void installSongMenuOpeners();

// The add-to-playlist sheet belongs to the library views; they install it.
// Until then the "Add" tile only closes the menu with a note.
using AddToPlaylistOpener = std::function<QCoro::Task<>(QQmlEngine *, QStringList songIds)>;
void setAddToPlaylistSheetOpener(AddToPlaylistOpener opener);
QCoro::Task<> openAddToPlaylistSheet(QQmlEngine *engine, QStringList songIds);

// The same for QML, by song id: a song row's "more" button, the now-playing
// panel's and page's more buttons, the timer and speed buttons.
class SongMenus : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    explicit SongMenus(QQmlEngine *engine, QObject *parent = nullptr);
    static SongMenus *create(QQmlEngine *engine, QJSEngine *);

    // Resolves with "removeFromSongList" when the user chose "Remove", else
    // null. A song no longer in the library shows an error toast.
    Q_INVOKABLE QCoro::QmlTask openSongActionMenu(const QString &songId, bool showRemove = false);
    Q_INVOKABLE QCoro::QmlTask openDeleteLocalFilesDialog(const QStringList &songIds);
    Q_INVOKABLE QCoro::QmlTask openSleepTimerDialog();
    Q_INVOKABLE QCoro::QmlTask openSpeedPanel();

private:
    QPointer<QQmlEngine> m_engine;
};
