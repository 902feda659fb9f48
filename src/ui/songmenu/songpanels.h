#pragma once

#include "data/entities.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QStringList>

#include <functional>
#include <optional>

class QQmlEngine;

// The panels the song menu leads to, which the player bar and the now-playing
// views open too: each shows its panel in the modal overlay of the engine's
// window and ends when the panel has gone.

QCoro::Task<> openDeleteLocalFilesDialog(QQmlEngine *engine, QList<LibrarySong> songs);
// What the offer to cancel a running timer says, and the toast after "Yes".
struct SleepTimerCancelTexts {
    QString message;
    QString cancelledToast;
};
// The chooser while no timer runs (with its toast when asked), else the offer
// to cancel the running one, in the player's words unless given others.
QCoro::Task<> openSleepTimerDialog(QQmlEngine *engine,
                                   std::optional<SleepTimerCancelTexts> cancelTexts = std::nullopt,
                                   bool chooserToast = true);
QCoro::Task<> openSpeedPanel(QQmlEngine *engine);

// The add-to-playlist sheet belongs to the library views; they install it.
// Until then the "Add" tile only closes the menu with a note.
using AddToPlaylistOpener = std::function<QCoro::Task<>(QQmlEngine *, QStringList songIds)>;
void setAddToPlaylistSheetOpener(AddToPlaylistOpener opener);
QCoro::Task<> openAddToPlaylistSheet(QQmlEngine *engine, QStringList songIds);

// A state object a panel is made with lives until the panel has animated out.
void releaseAfterClose(QObject *state);
