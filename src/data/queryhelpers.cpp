/*
 * Builds the SQL fragments, statements and bound-value lists that the library queries share.
 * Nothing here touches the database: callers combine the text, bind values in placeholder order
 * and run the result. Table and column names are inserted as given.
 */
#include "queryhelpers.h"

#include "songrecords.h"

using namespace Qt::StringLiterals;

namespace LibraryQuery {

QString slashIdPattern(const QString &id)
{
    // The backslash has to be escaped first, or those added for "%" and "_" would be doubled. The
    // id 1_2 becomes "%/1\_2/%", and the slashes keep 12 from matching inside /112/.
    QString escaped = id;
    escaped.replace(u'\\', u"\\\\"_s).replace(u'%', u"\\%"_s).replace(u'_', u"\\_"_s);
    return u"%/"_s + escaped + u"/%"_s;
}

QString slashIdCondition(const QString &column)
{
    return column + u" like ? escape '\\'"_s;
}

QString songSelect(bool innerJoinLocal)
{
    // The left join keeps songs without a local row, with NULL in the columns of b; the inner join
    // drops them. Callers append their own WHERE and ORDER BY.
    return u"select a.*, "_s + localSongColumns(u"b"_s) + u" from song a "_s +
           (innerJoinLocal ? u"inner join"_s : u"left join"_s) +
           u" local_song b on a._id = b._id"_s;
}

QString sortOrderTerm(SortedTable table, SortType sort)
{
    const QString newestFirst = u"create_time DESC"_s;
    const bool songs = table == SortedTable::song;
    // Without a default label, compilers can warn when a new SortType is not handled; such a value
    // would list the newest first.
    switch (sort) {
    case SortType::addTimeAsc:
        return u"create_time ASC"_s;
    case SortType::nameAsc:
        return u"title_alpha ASC"_s;
    case SortType::nameDesc:
        return u"title_alpha DESC"_s;
    case SortType::artistAsc:
        return u"artist_alpha ASC"_s;
    case SortType::artistDesc:
        return u"artist_alpha DESC"_s;
    case SortType::albumAsc:
        return songs ? u"album_alpha ASC"_s : newestFirst;
    case SortType::albumDesc:
        return songs ? u"album_alpha DESC"_s : newestFirst;
    case SortType::starTimeAsc:
        return songs ? u"starred ASC"_s : newestFirst;
    case SortType::starTimeDesc:
        return songs ? u"starred DESC"_s : newestFirst;
    // Songs sort by when they were added, not by their year.
    case SortType::publishTimeAsc:
        return songs ? newestFirst : u"year ASC"_s;
    case SortType::publishTimeDesc:
        return songs ? newestFirst : u"year DESC"_s;
    // The database has no random order of its own.
    case SortType::addTimeDesc:
    case SortType::random:
        break;
    }
    return newestFirst;
}

QList<QStringList> idChunks(const QStringList &ids)
{
    QList<QStringList> chunks;
    // mid() shortens the last chunk: 25,000 ids give chunks of 10,000, 10,000 and 5,000.
    for (qsizetype i = 0; i < ids.size(); i += kIdsPerStatement)
        chunks.append(ids.mid(i, kIdsPerStatement));
    return chunks;
}

QVariantList idValues(const QStringList &ids)
{
    QVariantList values;
    values.reserve(ids.size());
    for (const QString &id : ids)
        values.append(id);
    return values;
}

// The verb carries the conflict rule, and values are bound in column order.
QString insertStatement(const QString &verb, const QString &table, const QStringList &columns)
{
    return verb + u" INTO "_s + table + u" ("_s + columns.join(u", "_s) + u") VALUES ("_s +
           placeholders(columns.size()) + u')';
}

// The id is bound last, after one value per column. The column list must not be empty, or the SET
// clause would lack a name.
QString updateByIdStatement(const QString &table, const QStringList &columns)
{
    return u"UPDATE "_s + table + u" SET "_s + columns.join(u" = ?, "_s) + u" = ? WHERE _id = ?"_s;
}

} // namespace LibraryQuery
