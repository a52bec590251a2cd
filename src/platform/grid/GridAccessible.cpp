/*
 * Gives assistive technology an accessible table for each DBGridEh. gridFactory makes a GridTable
 * for a grid, and GridTable hands out GridCell interfaces for body cells, column titles (row -1),
 * row numbers (column -1) and the corner. The cells are made lazily in cell(), registered with
 * QAccessible and cached by a (row, column) key until forgetCells deletes them on a model change
 * or when the table goes. Selection questions go through selectedRowRanges, which reduces the
 * selection model's ranges to merged row spans, so counts and membership tests cost the number of
 * ranges rather than the number of cells.
 */
#include "grid/GridAccessible.h"

#include "grid/DBGridEh.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QHash>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPointer>

#include <algorithm>
#include <utility>
#include <vector>

namespace grid {

namespace {

// Children are numbered as the table view numbers them in the events it
// sends: the title row and the indicator column count as row and column
// 0, the cell (row, column) of the list is child (row + 1) * (columns + 1)
// + column + 1.
constexpr int kCorner = -1;

// The rows the selection covers, as merged ranges [first, last].
std::vector<std::pair<int, int>> selectedRowRanges(const QAbstractItemView *view)
{
    // Each range gives only its top and bottom rows; its columns are ignored.
    std::vector<std::pair<int, int>> ranges;
    const QItemSelectionModel *sm = view->selectionModel();
    if (!sm)
        return ranges;
    for (const QItemSelectionRange &r : sm->selection())
        if (r.isValid())
            ranges.emplace_back(r.top(), r.bottom());
    // Sorting by first row lets one pass merge a range that overlaps or merely touches the
    // previous one (first <= last + 1): (5,8), (2,3), (4,4) sorts to (2,3), (4,4), (5,8) and
    // merges to the single span (2,8).
    std::sort(ranges.begin(), ranges.end());
    std::vector<std::pair<int, int>> merged;
    for (const auto &r : ranges) {
        if (!merged.empty() && r.first <= merged.back().second + 1)
            merged.back().second = std::max(merged.back().second, r.second);
        else
            merged.push_back(r);
    }
    return merged;
}

class GridTable;

// A cell, a column title (row -1), a row number (column -1) or the corner.
class GridCell : public QAccessibleInterface, public QAccessibleTableCellInterface {
public:
    GridCell(DBGridEh *grid, int row, int column) : m_grid(grid), m_row(row), m_column(column) {}

    // A deleted grid clears the QPointer and makes the cell invalid; only the upper bounds are
    // checked, so the -1 header positions pass, while a row past the end after the list shrinks
    // fails.
    bool isValid() const override
    {
        if (!m_grid)
            return false;
        const QAbstractItemModel *m = m_grid->model();
        return m_row < m->rowCount() && m_column < m->columnCount();
    }
    QObject *object() const override { return nullptr; }
    QWindow *window() const override { return m_grid ? m_grid->window()->windowHandle() : nullptr; }
    QAccessibleInterface *parent() const override
    {
        // The grid's interface comes from gridFactory, so it is a GridTable; the header-cell
        // methods below rely on that in their dynamic_cast.
        return QAccessible::queryAccessibleInterface(m_grid.data());
    }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }

    // Row -1 with a real column is a title and column -1 with a real row is a row number; both -1
    // is the corner, shown as a Pane.
    QAccessible::Role role() const override
    {
        if (m_row < 0 && m_column >= 0)
            return QAccessible::ColumnHeader;
        if (m_column < 0 && m_row >= 0)
            return QAccessible::RowHeader;
        return m_row < 0 ? QAccessible::Pane : QAccessible::Cell;
    }
    // Name and Value give the same text: the caption from the horizontal header data, the
    // one-based row number (row 0 reads "1"), or the shown cell text; the corner has none.
    QString text(QAccessible::Text t) const override
    {
        if (!isValid() || (t != QAccessible::Name && t != QAccessible::Value))
            return QString();
        const QAbstractItemModel *m = m_grid->model();
        if (m_row < 0)
            return m_column < 0
                       ? QString()
                       : m->headerData(m_column, Qt::Horizontal, Qt::DisplayRole).toString();
        if (m_column < 0)
            return QString::number(m_row + 1);
        return m->index(m_row, m_column).data(Qt::DisplayRole).toString();
    }
    void setText(QAccessible::Text, const QString &) override {}
    // Each rect is first taken in the coordinates of the widget it is drawn on (the viewport for a
    // cell, a header for a title or row number), then mapped to global screen coordinates; the
    // corner has no rect.
    QRect rect() const override
    {
        if (!isValid())
            return QRect();
        QRect r;
        QWidget *on = m_grid->viewport();
        if (m_row >= 0 && m_column >= 0) {
            r = m_grid->visualRect(m_grid->model()->index(m_row, m_column));
        } else if (m_row < 0 && m_column >= 0) {
            on = m_grid->horizontalHeader();
            r = QRect(m_grid->horizontalHeader()->sectionViewportPosition(m_column), 0,
                      m_grid->horizontalHeader()->sectionSize(m_column), on->height());
        } else if (m_column < 0 && m_row >= 0) {
            on = m_grid->verticalHeader();
            r = QRect(0, m_grid->verticalHeader()->sectionViewportPosition(m_row), on->width(),
                      m_grid->verticalHeader()->sectionSize(m_row));
        } else {
            return QRect();
        }
        return QRect(on->mapToGlobal(r.topLeft()), r.size());
    }
    // Titles, row numbers and the corner report an empty state.
    QAccessible::State state() const override
    {
        QAccessible::State s;
        if (!isValid() || m_row < 0 || m_column < 0)
            return s;
        const QModelIndex index = m_grid->model()->index(m_row, m_column);
        s.selectable = true;
        s.selected = isSelected();
        s.focusable = true;
        s.focused = m_grid->currentIndex() == index && m_grid->hasFocus();
        const QRect shown = m_grid->visualRect(index);
        // A cell scrolled out of the viewport counts as both invisible and offscreen.
        s.invisible = !m_grid->viewport()->rect().intersects(shown);
        s.offscreen = s.invisible;
        const Qt::ItemFlags f = m_grid->model()->flags(index);
        s.editable = f.testFlag(Qt::ItemIsEditable);
        // Only a cell whose model reports CheckBoxRole is checkable; its checked state comes from
        // CheckStateRole.
        if (index.data(ColumnMapModel::CheckBoxRole).toBool()) {
            s.checkable = true;
            s.checked = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
        }
        return s;
    }
    void *interface_cast(QAccessible::InterfaceType t) override
    {
        // Only body cells expose the table-cell interface, so headers are not offered as cells of
        // the table.
        return t == QAccessible::TableCellInterface && m_row >= 0 && m_column >= 0
                   ? static_cast<QAccessibleTableCellInterface *>(this)
                   : nullptr;
    }

    bool isSelected() const override
    {
        const QItemSelectionModel *sm = m_grid ? m_grid->selectionModel() : nullptr;
        return sm && m_row >= 0 && m_column >= 0
               && sm->isSelected(m_grid->model()->index(m_row, m_column));
    }
    QList<QAccessibleInterface *> columnHeaderCells() const override;
    QList<QAccessibleInterface *> rowHeaderCells() const override;
    int columnIndex() const override { return m_column; }
    int rowIndex() const override { return m_row; }
    int columnExtent() const override { return 1; }
    int rowExtent() const override { return 1; }
    QAccessibleInterface *table() const override { return parent(); }

private:
    QPointer<DBGridEh> m_grid;
    int m_row, m_column;
};

class GridTable : public QAccessibleWidget, public QAccessibleTableInterface {
public:
    // The widget interface takes the grid as its object with the Table role; grid() casts it back.
    explicit GridTable(DBGridEh *grid) : QAccessibleWidget(grid, QAccessible::Table) {}
    // Deleting the table also deletes every cell interface it registered.
    ~GridTable() override { forgetCells(); }

    DBGridEh *grid() const { return static_cast<DBGridEh *>(widget()); }
    int rows() const { return grid()->model()->rowCount(); }
    int columns() const { return grid()->model()->columnCount(); }

    // The interface of a cell (row or column -1 for the headers), made once
    // and kept until the rows change.
    QAccessibleInterface *cell(int row, int column) const
    {
        // -1 is allowed for the title row and indicator column, nothing below it, and the upper
        // bounds follow the model's current size.
        if (row < kCorner || column < kCorner || row >= rows() || column >= columns())
            return nullptr;
        // Row + 1 goes into the high 32 bits and column + 1 into the low ones, so -1 maps to 0 and
        // no key collides: the title of column 3 is key 4, the cell (0, 0) is 1 << 32 | 1.
        const qint64 key = (qint64(row) + 1) << 32 | quint32(column + 1);
        auto it = m_cells.constFind(key);
        if (it != m_cells.constEnd())
            return QAccessible::accessibleInterface(*it);
        auto *iface = new GridCell(grid(), row, column);
        // The cache keeps only the id; QAccessible holds the interface until forgetCells deletes
        // it.
        m_cells.insert(key, QAccessible::registerAccessibleInterface(iface));
        return iface;
    }
    // Called on every model change, because a cached cell keeps a fixed row and column that may no
    // longer mean the same place.
    void forgetCells()
    {
        for (QAccessible::Id id : std::as_const(m_cells))
            QAccessible::deleteAccessibleInterface(id);
        m_cells.clear();
    }

    // QAccessibleInterface
    int childCount() const override { return (rows() + 1) * (columns() + 1); }
    QAccessibleInterface *child(int index) const override
    {
        const int width = columns() + 1;
        if (index < 0 || index >= childCount())
            return nullptr;
        // The child index inverts the table view's numbering: with 3 columns the width is 4, index
        // 0 is the corner (-1, -1), index 4 is the number of row 0 (0, -1) and index 5 is the cell
        // (0, 0).
        return cell(index / width - 1, index % width - 1);
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        // Only cells of this table are answered; the same formula as the numbering above, so (0,
        // 0) with 3 columns gives 1 * 4 + 0 + 1 = 5.
        if (!child || child->parent() != this)
            return -1;
        const auto *c = dynamic_cast<const GridCell *>(child);
        return c ? (c->rowIndex() + 1) * (columns() + 1) + c->columnIndex() + 1 : -1;
    }
    QAccessibleInterface *childAt(int x, int y) const override
    {
        // The point is found through the view's indexAt, so only body cells are returned.
        const QPoint at = grid()->viewport()->mapFromGlobal(QPoint(x, y));
        const QModelIndex index = grid()->indexAt(at);
        return index.isValid() ? cell(index.row(), index.column()) : nullptr;
    }
    void *interface_cast(QAccessible::InterfaceType t) override
    {
        if (t == QAccessible::TableInterface)
            return static_cast<QAccessibleTableInterface *>(this);
        return QAccessibleWidget::interface_cast(t);
    }

    // QAccessibleTableInterface
    QAccessibleInterface *caption() const override { return nullptr; }
    QAccessibleInterface *summary() const override { return nullptr; }
    QAccessibleInterface *cellAt(int row, int column) const override
    {
        // Titles and row numbers are reached through the cells' header methods, not through
        // cellAt.
        return row >= 0 && column >= 0 ? cell(row, column) : nullptr;
    }
    // Every selected row is counted as wholly selected, as the grid selects whole rows.
    int selectedCellCount() const override { return selectedRowCount() * columns(); }
    // A selection is read by its count and its rows; its cells are given
    // for its first rows only (a whole list's would be millions).
    QList<QAccessibleInterface *> selectedCells() const override
    {
        QList<QAccessibleInterface *> out;
        const int cols = columns();
        for (const auto &[first, last] : selectedRowRanges(grid())) {
            for (int r = first; r <= last; ++r) {
                // Stops before a row that would pass kCellsListed, so the list holds whole rows
                // only: with 10 columns, 102 rows give 1020 cells and the 103rd would make 1030,
                // so it ends there.
                if (out.size() + cols > kCellsListed)
                    return out;
                for (int c = 0; c < cols; ++c)
                    out << cell(r, c);
            }
        }
        return out;
    }
    QString columnDescription(int column) const override
    {
        return grid()->model()->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
    }
    QString rowDescription(int row) const override
    {
        return row >= 0 && row < rows() ? QString::number(row + 1) : QString();
    }
    // A column counts as selected only when every row of the list is.
    int selectedColumnCount() const override { return allRowsSelected() ? columns() : 0; }
    int selectedRowCount() const override
    {
        int n = 0;
        for (const auto &[first, last] : selectedRowRanges(grid()))
            n += last - first + 1;
        return n;
    }
    int columnCount() const override { return columns(); }
    int rowCount() const override { return rows(); }
    QList<int> selectedColumns() const override
    {
        QList<int> out;
        if (allRowsSelected())
            for (int c = 0; c < columns(); ++c)
                out << c;
        return out;
    }
    QList<int> selectedRows() const override
    {
        QList<int> out;
        out.reserve(selectedRowCount());
        for (const auto &[first, last] : selectedRowRanges(grid()))
            for (int r = first; r <= last; ++r)
                out << r;
        return out;
    }
    bool isColumnSelected(int column) const override
    {
        return column >= 0 && column < columns() && allRowsSelected();
    }
    bool isRowSelected(int row) const override
    {
        for (const auto &[first, last] : selectedRowRanges(grid()))
            if (row >= first && row <= last)
                return true;
        return false;
    }
    // Selecting a row by its accessible index selects the whole row in the grid's own selection
    // model.
    bool selectRow(int row) override { return selectRows(row, QItemSelectionModel::Select); }
    bool unselectRow(int row) override { return selectRows(row, QItemSelectionModel::Deselect); }
    // The grid selects whole rows.
    bool selectColumn(int) override { return false; }
    bool unselectColumn(int) override { return false; }
    // Any change to the model, whatever its kind, drops all cached cells.
    void modelChange(QAccessibleTableModelChangeEvent *) override { forgetCells(); }

    static constexpr int kCellsListed = 1024;

private:
    // True only for one merged span from row 0 to the last row; an empty list is never all
    // selected.
    bool allRowsSelected() const
    {
        const auto ranges = selectedRowRanges(grid());
        return rows() > 0 && ranges.size() == 1 && ranges[0].first == 0
               && ranges[0].second == rows() - 1;
    }
    bool selectRows(int row, QItemSelectionModel::SelectionFlag how)
    {
        QItemSelectionModel *sm = grid()->selectionModel();
        if (!sm || row < 0 || row >= rows())
            return false;
        // The Rows flag widens the index at column 0 to the whole row; a missing selection model
        // or a row out of range returns false without selecting.
        sm->select(grid()->model()->index(row, 0), how | QItemSelectionModel::Rows);
        return true;
    }

    // Mutable because the const cell() fills the cache.
    mutable QHash<qint64, QAccessible::Id> m_cells;
};

QList<QAccessibleInterface *> GridCell::columnHeaderCells() const
{
    // A body cell or a title gets the title of its column; a row number or the corner gets none.
    auto *t = dynamic_cast<GridTable *>(parent());
    return t && m_column >= 0 ? QList<QAccessibleInterface *>{t->cell(-1, m_column)}
                              : QList<QAccessibleInterface *>{};
}

QList<QAccessibleInterface *> GridCell::rowHeaderCells() const
{
    // A body cell or a row number gets the number of its row; a title or the corner gets none.
    auto *t = dynamic_cast<GridTable *>(parent());
    return t && m_row >= 0 ? QList<QAccessibleInterface *>{t->cell(m_row, -1)}
                           : QList<QAccessibleInterface *>{};
}

QAccessibleInterface *gridFactory(const QString &, QObject *object)
{
    // Other objects get null, which leaves them to other factories and the default interfaces.
    if (auto *grid = qobject_cast<DBGridEh *>(object))
        return new GridTable(grid);
    return nullptr;
}

} // namespace

void installGridAccessible()
{
    // The static flag keeps later grids from installing the factory again.
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    QAccessible::installFactory(&gridFactory);
}

} // namespace grid
