/*
 * Turns a failed column read into a DatabaseError such as "Cannot read song.year: expected an
 * integer, found text", with typeName wording both types.
 */
#include "rowreading.h"

using namespace Qt::StringLiterals;

namespace RowReading {

void failRead(QStringView table, QStringView column, const QString &problem)
{
    throw DatabaseError(u"Cannot read "_s + table + u'.' + column + u": "_s + problem);
}

QString typeName(SqlType type)
{
    switch (type) {
    case SqlType::null:
        return u"NULL"_s;
    case SqlType::integer:
        return u"an integer"_s;
    case SqlType::real:
        return u"a real number"_s;
    case SqlType::text:
        return u"text"_s;
    case SqlType::blob:
        return u"a blob"_s;
    }
    // Reached only by a value outside the cases above.
    return {};
}

} // namespace RowReading
