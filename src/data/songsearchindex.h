#pragma once

#include <QString>
#include <QStringList>
#include <QVariantList>

#include <optional>

class SqliteConnection;

// The songs' search index beside the song table: a trigram full-text table
// over title, artist and album, keyed by the song's rowid, kept in step by
// triggers. It only narrows a search to candidate rows; the search's own LIKE
// still decides on each row, since the index folds case beyond ASCII and
// cannot look for texts shorter than three characters.
QStringList songSearchIndexStatements();
bool hasSongSearchIndex(SqliteConnection &connection);
// Made from the songs stored, in bulk, replacing what there was.
void makeSongSearchIndex(SqliteConnection &connection);
void dropSongSearchIndex(SqliteConnection &connection);

// What the index is asked for a LIKE text: the longest run of at least three
// characters holding neither "%" nor "_", as one quoted phrase; none when the
// text has no such run.
std::optional<QString> songSearchPhrase(const QString &text);

// The condition of a song search over `song a`, "%" and "_" in the text
// acting as wildcards: the index's candidates where it can serve, then the
// LIKE on the row.
struct SongSearchCondition {
    QString where; // " where ..."
    QVariantList values;
};
SongSearchCondition songSearchCondition(SqliteConnection &connection, const QString &text);
