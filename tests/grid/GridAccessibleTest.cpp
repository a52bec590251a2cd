// The grid as a screen reader reads it: cells with the texts shown, check
// boxes as states, titles and row numbers as headers, and the selection
// from its ranges.
#include "GridFixture.h"

#include <QAccessible>

using gridtest::GridTest;

TEST_F(GridTest, AScreenReaderReadsTheCellsAndTheSelection)
{
    insertNumbered(40);
    openList();
    QAccessibleInterface *table = QAccessible::queryAccessibleInterface(&grid);
    ASSERT_TRUE(table);
    QAccessibleTableInterface *t = table->tableInterface();
    ASSERT_TRUE(t);
    EXPECT_EQ(table->role(), QAccessible::Table);
    EXPECT_EQ(t->rowCount(), 40);
    EXPECT_EQ(t->columnCount(), ShownCount);
    EXPECT_EQ(t->columnDescription(Name), "名称");

    QAccessibleInterface *cell = t->cellAt(12, Name);
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->role(), QAccessible::Cell);
    EXPECT_EQ(cell->text(QAccessible::Name), "r012");
    EXPECT_EQ(cell->parent(), table);
    EXPECT_EQ(table->child(table->indexOfChild(cell)), cell);
    EXPECT_EQ(t->cellAt(12, Name), cell); // one interface per cell
    QAccessibleTableCellInterface *c = cell->tableCellInterface();
    ASSERT_TRUE(c);
    EXPECT_EQ(c->rowIndex(), 12);
    EXPECT_EQ(c->columnIndex(), Name);
    EXPECT_EQ(c->columnHeaderCells().value(0)->text(QAccessible::Name), "名称");
    EXPECT_EQ(c->rowHeaderCells().value(0)->text(QAccessible::Name), "13");
    QAccessibleInterface *box = t->cellAt(0, Sfxz);
    EXPECT_TRUE(box->state().checkable);
    EXPECT_FALSE(box->state().checked);
    EXPECT_EQ(box->text(QAccessible::Name), "");

    grid.setSelectionMode(QAbstractItemView::ExtendedSelection);
    grid.selectAll();
    EXPECT_EQ(t->selectedRowCount(), 40);
    EXPECT_EQ(t->selectedCellCount(), 40 * ShownCount);
    EXPECT_EQ(t->selectedRows().size(), 40);
    EXPECT_EQ(t->selectedColumnCount(), ShownCount);
    EXPECT_TRUE(t->isRowSelected(39));
    EXPECT_TRUE(cell->state().selected);
    EXPECT_EQ(t->selectedCells().value(0), t->cellAt(0, 0));

    setCurrent(5, Name); // a click selects that row alone
    EXPECT_EQ(t->selectedRows(), QList<int>{5});
    EXPECT_EQ(t->selectedColumnCount(), 0);
    EXPECT_FALSE(t->isRowSelected(12));
    EXPECT_TRUE(t->selectRow(7));
    EXPECT_EQ(t->selectedRows(), (QList<int>{5, 7}));

    // The list reopened with fewer rows: no cell of a row that is gone.
    openList("select * from t where iid <= 3 order by iid");
    EXPECT_EQ(t->rowCount(), 3);
    EXPECT_EQ(t->cellAt(12, Name), nullptr);
    EXPECT_EQ(t->cellAt(2, Name)->text(QAccessible::Name), "r002");
}
