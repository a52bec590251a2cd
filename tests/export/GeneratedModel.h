/*
 * Serves a read-only table whose cells are computed on demand by a function of row and column, so
 * tests can build grids of tens of thousands of rows without storing them. The row count is fixed
 * at construction and the column count is the number of captions. Only the display role and
 * horizontal captions carry values.
 */
#pragma once
// A read-only table whose cells come from a function: large grids without
// holding them in memory.
#include <QAbstractTableModel>
#include <QStringList>

#include <functional>

namespace exporttest {

class GeneratedModel : public QAbstractTableModel {
public:
    using Cell = std::function<QVariant(int row, int column)>;

    GeneratedModel(int rows, const QStringList &captions, Cell cell)
        : rows_(rows), captions_(captions), cell_(std::move(cell))
    {}

    int rowCount(const QModelIndex &parent = {}) const override
    {
        // Any valid parent gets no rows or columns, which keeps the model a flat table.
        return parent.isValid() ? 0 : rows_;
    }
    int columnCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : int(captions_.size());
    }
    QVariant data(const QModelIndex &index, int role) const override
    {
        // Any role other than display gives an invalid value, so a check state or font role reads
        // as empty.
        return role == Qt::DisplayRole ? cell_(index.row(), index.column()) : QVariant();
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
            return captions_.value(section);
        return QAbstractTableModel::headerData(section, orientation, role);
    }

private:
    int rows_;
    QStringList captions_;
    Cell cell_;
};

} // namespace exporttest
