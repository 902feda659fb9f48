/*
 * Lists the automatic-download rows and answers each row's switch from a separate list of chosen
 * keys. Rows are only added at the end, and the position of each key is recorded as it goes in; a
 * new set of choices uses those positions to repaint just the rows that flip. Rows and choices may
 * arrive in either order, because a row's state is looked up by key when it is read.
 */
#include "autodownloadentriesmodel.h"

#include "core/localization.h"

using namespace Qt::StringLiterals;

AutoDownloadEntriesModel::AutoDownloadEntriesModel(QObject *parent) : QAbstractListModel(parent)
{
}

int AutoDownloadEntriesModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_entries.size());
}

QVariant AutoDownloadEntriesModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_entries.size())
        return {};
    const Entry &entry = m_entries.at(index.row());
    switch (role) {
    case KeyRole:
        return entry.key;
    case TitleRole:
        return entry.title;
    case KindRole:
        return int(entry.kind);
    case OnRole:
        return m_chosen.contains(entry.key);
    case DescriptionRole:
        if (index.row() != m_entries.size() - 1)
            return QString();
        return isChineseLocale()
                   ? u"应用启动后，如果处于 Wi-Fi 网络，则会自动下载歌单内的歌曲。"_s
                   : u"After the application starts, if it is on a Wi-Fi network, it will "
                     "automatically download the songs in the playlist."_s;
    }
    return {};
}

QHash<int, QByteArray> AutoDownloadEntriesModel::roleNames() const
{
    return {{KeyRole, "entryKey"},
            {TitleRole, "title"},
            {KindRole, "kind"},
            {OnRole, "on"},
            {DescriptionRole, "description"}};
}

void AutoDownloadEntriesModel::append(const QList<Entry> &entries)
{
    if (entries.isEmpty())
        return;
    const int first = int(m_entries.size());
    // The last row number is inclusive: adding 3 entries to 2 rows announces rows 2 to 4.
    beginInsertRows({}, first, first + int(entries.size()) - 1);
    for (const Entry &entry : entries) {
        // The size is read before the entry is appended, so it is that entry's own row. Rows are
        // never removed or moved, which keeps the stored numbers right.
        m_rowOfKey.insert(entry.key, int(m_entries.size()));
        m_entries.append(entry);
    }
    endInsertRows();
    // The description moves from the old last row to the new one.
    if (first > 0)
        Q_EMIT dataChanged(index(first - 1), index(first - 1), {DescriptionRole});
}

void AutoDownloadEntriesModel::setChosenKeys(const QStringList &keys)
{
    // Collects the keys found in just one of the two lists: going from {a, b} to {b, c} gives c
    // and a, and b is not repainted.
    QStringList flipped;
    for (const QString &key : keys) {
        if (!m_chosen.contains(key))
            flipped << key;
    }
    for (const QString &key : std::as_const(m_chosen)) {
        if (!keys.contains(key))
            flipped << key;
    }
    // Replaced before the signals go out, since data() reads m_chosen when a view asks again.
    m_chosen = keys;
    for (const QString &key : std::as_const(flipped)) {
        // A chosen key may have no row, for instance while the song lists are still being read.
        const auto row = m_rowOfKey.constFind(key);
        if (row != m_rowOfKey.cend())
            Q_EMIT dataChanged(index(*row), index(*row), {OnRole});
    }
}
