#include "inplacelistmodel.h"

#include <QList>
#include <QPair>

#include <algorithm>

void InPlaceListModel::replaceRowsInPlace(int oldRows, int newRows, int firstCompared,
                                          const std::function<bool(int)> &differs,
                                          const std::function<void()> &swap)
{
    // Each run of changed rows is told on its own: a row between two runs
    // that still shows its item keeps its cell untouched.
    QList<QPair<int, int>> runs;
    for (int row = firstCompared; row < std::min(oldRows, newRows); ++row) {
        if (!differs(row))
            continue;
        if (!runs.isEmpty() && runs.last().second == row - 1)
            runs.last().second = row;
        else
            runs.append({row, row});
    }
    if (newRows < oldRows) {
        beginRemoveRows({}, newRows, oldRows - 1);
        swap();
        endRemoveRows();
    } else if (newRows > oldRows) {
        beginInsertRows({}, oldRows, newRows - 1);
        swap();
        endInsertRows();
    } else {
        swap();
    }
    for (const auto &[first, last] : runs)
        Q_EMIT dataChanged(index(first), index(last));
}
