#pragma once

#include "data/entities.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>

// The download settings dialog, or the delete dialog, for the library song
// of `songId`; a song missing from the library closes the overlay with the
// error toast "歌曲信息获取失败".
QCoro::Task<> openDownloadSongDialog(const QObject *context, QString songId);
QCoro::Task<> openDeleteSongDialog(const QObject *context, QString songId);
