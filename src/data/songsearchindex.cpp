#include "songsearchindex.h"

#include "schema.h"
#include "sqlite.h"

using namespace Qt::StringLiterals;

namespace {

constexpr int kMinimumRun = 3;

const QStringList &triggerStatements()
{
    // INSERT OR REPLACE removes the old row without its delete trigger, so
    // the row a new one replaces leaves the index before the insert.
    static const QStringList statements = {
        u"CREATE TRIGGER song_search_replace BEFORE INSERT ON song BEGIN "
        "DELETE FROM song_search WHERE rowid = (SELECT rowid FROM song WHERE _id = new._id); "
        "END"_s,
        u"CREATE TRIGGER song_search_insert AFTER INSERT ON song BEGIN "
        "INSERT INTO song_search (rowid, title, artist, album) "
        "VALUES (new.rowid, new.title, new.artist, new.album); END"_s,
        u"CREATE TRIGGER song_search_update AFTER UPDATE OF title, artist, album ON song BEGIN "
        "DELETE FROM song_search WHERE rowid = old.rowid; "
        "INSERT INTO song_search (rowid, title, artist, album) "
        "VALUES (new.rowid, new.title, new.artist, new.album); END"_s,
        u"CREATE TRIGGER song_search_delete AFTER DELETE ON song BEGIN "
        "DELETE FROM song_search WHERE rowid = old.rowid; END"_s,
    };
    return statements;
}

} // namespace

QStringList songSearchIndexStatements()
{
    // Filled before the triggers exist: one pass over the songs.
    return QStringList{u"CREATE VIRTUAL TABLE song_search USING fts5(title, artist, album, "
                       "tokenize = 'trigram')"_s,
                       u"INSERT INTO song_search (rowid, title, artist, album) "
                       "SELECT rowid, title, artist, album FROM song"_s} +
           triggerStatements();
}

bool hasSongSearchIndex(SqliteConnection &connection)
{
    return connection.selectInteger(u"SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' "
                                    "AND name = 'song_search'"_s) > 0;
}

void dropSongSearchIndex(SqliteConnection &connection)
{
    // Triggers left without their table would fail every write of a song.
    for (const char *trigger : {"replace", "insert", "update", "delete"})
        connection.execute(u"DROP TRIGGER IF EXISTS song_search_"_s + QLatin1StringView(trigger));
    connection.execute(u"DROP TABLE IF EXISTS song_search"_s);
}

void makeSongSearchIndex(SqliteConnection &connection)
{
    dropSongSearchIndex(connection);
    for (const QString &statement : songSearchIndexStatements())
        connection.execute(statement);
}

std::optional<QString> songSearchPhrase(const QString &text)
{
    // Counted in characters, as the index cuts them, not in UTF-16 units.
    const QList<uint> chars = text.toUcs4();
    qsizetype bestStart = 0;
    qsizetype bestLength = 0;
    qsizetype start = 0;
    for (qsizetype i = 0; i <= chars.size(); ++i) {
        if (i == chars.size() || chars[i] == u'%' || chars[i] == u'_') {
            if (i - start > bestLength) {
                bestStart = start;
                bestLength = i - start;
            }
            start = i + 1;
        }
    }
    if (bestLength < kMinimumRun)
        return std::nullopt;
    QString run = QString::fromUcs4(
        reinterpret_cast<const char32_t *>(chars.constData()) + bestStart, bestLength);
    run.replace(u'"', u"\"\""_s);
    return u'"' + run + u'"';
}

SongSearchCondition songSearchCondition(SqliteConnection &connection, const QString &text)
{
    const QString pattern = u'%' + text + u'%';
    SongSearchCondition condition;
    condition.where = u" where (a.title like ? or a.artist like ? or a.album like ?)"_s;
    condition.values = {pattern, pattern, pattern};
    const std::optional<QString> phrase = songSearchPhrase(text);
    if (!phrase)
        return condition;
    // A bulk save set the index aside: the first search makes it again, unless
    // a library sync is still writing (it sets the artists' list aside too,
    // and makes both at its end).
    if (!hasSongSearchIndex(connection) && hasArtistIndex(connection)) {
        SqlTransaction transaction(connection);
        makeSongSearchIndex(connection);
        transaction.commit();
    }
    if (hasSongSearchIndex(connection)) {
        condition.where += u" and a.rowid in (select rowid from song_search "
                           "where song_search match ?)"_s;
        condition.values.append(*phrase);
    }
    return condition;
}
