#include "inplacelistmodel.h"

#include <algorithm>

void InPlaceListModel::replaceRowsInPlace(int oldRows, int newRows, int firstCompared,
                                          const std::function<bool(int)> &differs,
                                          const std::function<void()> &swap)
{
    int firstChanged = -1;
    int lastChanged = -1;
    for (int row = firstCompared; row < std::min(oldRows, newRows); ++row)
        if (differs(row)) {
            firstChanged = firstChanged < 0 ? row : firstChanged;
            lastChanged = row;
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
    if (firstChanged >= 0)
        Q_EMIT dataChanged(index(firstChanged), index(lastChanged));
}
