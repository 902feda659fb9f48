#pragma once

#include "entities.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <optional>

class SqlBatch;

// The per-song local state on its own (table local_song). The updates never
// create a row: a song without one keeps none of what they set.

// Replace the whole row: a field the record leaves empty clears the column.
QCoro::Task<qint64> saveLocalSong(LocalSong localSong);
QCoro::Task<> saveLocalSongs(QList<LocalSong> localSongs);
// Creates the rows of songs that have none, in one transaction; a row that
// exists meanwhile (a progress or lyric stored since the list was read) stays.
QCoro::Task<> createLocalSongs(QStringList songIds);
QCoro::Task<std::optional<LocalSong>> getLocalSong(QString songId);
QCoro::Task<QList<LocalSong>> getLocalSongsByIds(QStringList songIds);
QCoro::Task<QList<LocalSong>> getCachedLocalSongs();
QCoro::Task<> setLyricOffset(QString songId, int offset);
// Stores a song's saved lyric, creating its row when it has none, and leaves
// every other column as it is now: a lookup that took its time must not put
// back the state it read before it started.
QCoro::Task<> setSavedLyrics(QString songId, QString lyrics);
QCoro::Task<> clearRecommendDates();
// Stamps the songs with a suggestion key, creating their rows when they have
// none, and touches no other column: a play counted meanwhile stays counted.
QCoro::Task<> setRecommendDates(QStringList songIds, QString key);
// Clears every queue position and numbers the given songs 0, 1, ... in one
// transaction; an id listed twice keeps its last position.
QCoro::Task<> saveQueueOrder(QStringList songIds);

// A condition of an update: SQL text with its own bound values.
struct LocalSongCondition {
    QString where; // "_id = ?"
    QVariantList values;
};

// Adds to `batch` an update that sets the given local_song columns, on the rows
// that meet the condition or on every row. Throws for a column the table lacks.
void batchUpdateLocalSong(SqlBatch &batch, const QStringList &columns, const QVariantList &values,
                          const std::optional<LocalSongCondition> &condition = std::nullopt);

// The songs of the saved play queue, in queue order.
QCoro::Task<QList<LibrarySong>> getQueueSongs();
