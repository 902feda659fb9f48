/*
 * Holds one row apart from any statement, as two parallel lists in column order, and sorts
 * QVariants into SQLite's storage types. Lookups by name scan the names, and sqlTypeOf also
 * decides how SqlStatement::bindAt binds a value.
 */
#include "sqlrow.h"

SqlRow::SqlRow(QStringList names, QVariantList values)
    : m_names(std::move(names)), m_values(std::move(values))
{
    Q_ASSERT(m_names.size() == m_values.size());
}

SqlRow::SqlRow(std::initializer_list<std::pair<QString, QVariant>> pairs)
{
    m_names.reserve(qsizetype(pairs.size()));
    m_values.reserve(qsizetype(pairs.size()));
    for (const auto &[name, value] : pairs)
        insert(name, value);
}

void SqlRow::insert(const QString &name, const QVariant &value)
{
    const int at = columnIndex(name);
    // A name already present keeps its position and takes the new value, so names stay unique in
    // rows built by insert.
    if (at >= 0) {
        m_values[at] = value;
        return;
    }
    m_names.append(name);
    m_values.append(value);
}

QVariant SqlRow::value(QStringView name) const
{
    const int at = columnIndex(name);
    // A missing column and a stored NULL both come back as an invalid or null QVariant;
    // columnIndex tells them apart.
    return at >= 0 ? m_values.at(at) : QVariant();
}

QVariantMap SqlRow::toVariantMap() const
{
    QVariantMap map;
    // The map sorts by name, so column order is lost, and of two equal names the later value wins,
    // whereas value() finds the first.
    for (qsizetype i = 0; i < m_names.size(); ++i)
        map.insert(m_names.at(i), m_values.at(i));
    return map;
}

int SqlRow::columnIndex(QStringView name) const
{
    for (qsizetype i = 0; i < m_names.size(); ++i)
        if (m_names.at(i) == name)
            return int(i);
    return -1;
}

SqlType SqlRow::type(int index) const
{
    return sqlTypeOf(m_values.at(index));
}

SqlType sqlTypeOf(const QVariant &value)
{
    // Tested before the type, so a typed null, such as a null integer, counts as NULL.
    if (!value.isValid() || value.isNull())
        return SqlType::null;
    switch (value.metaType().id()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return SqlType::integer;
    case QMetaType::Double:
    case QMetaType::Float:
        return SqlType::real;
    case QMetaType::QString:
        return SqlType::text;
    case QMetaType::QByteArray:
        return SqlType::blob;
    default:
        return SqlType::text;
    }
}
