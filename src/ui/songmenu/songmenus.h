#pragma once

#include "data/entities.h"
#include "songpanels.h"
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

// The opener of the song action menu, for every view that shows it: it shows
// the menu in the modal overlay of the engine's window and ends when the menu
// has gone. The panels the menu leads to open through songpanels.h.

// The menu for a song; true when the user chose "Remove" (what that does is
// the opener's list's business).
QCoro::Task<bool> openSongActionMenu(QQmlEngine *engine, LibrarySong song, bool showRemove);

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
