#pragma once

#include <QAbstractListModel>

#include <functional>

// A list model whose list is replaced in place: rows that show the same item
// keep their delegates, each run of rows whose item changed is told as one
// change, and the list grows or shrinks at its end. No reset, so a view keeps
// its place.
class InPlaceListModel : public QAbstractListModel {
    Q_OBJECT

public:
    using QAbstractListModel::QAbstractListModel;

protected:
    // `oldRows` show now and `newRows` will once `swap` has put the new list
    // in; `differs(row)`, asked before the swap, tells whether a row both show
    // will hold another item. Rows before `firstCompared` are never told.
    void replaceRowsInPlace(int oldRows, int newRows, int firstCompared,
                            const std::function<bool(int)> &differs,
                            const std::function<void()> &swap);
};
