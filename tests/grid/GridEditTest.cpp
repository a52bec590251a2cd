// Changes made in the grid: check boxes, in-place edits, append and delete,
// each written to the table at once, and only where the grid allows it.
#include "GridFixture.h"

#include "support/Hooks.h"

#include <QLineEdit>

using namespace gridtest;
using grid::Operation;

namespace {
// Every operation at once; cases that use it may tick, edit, append and delete, while {} allows
// none of these.
const grid::Operations all =
    Operation::Insert | Operation::Update | Operation::Delete | Operation::Append;
}

// Each case reopens the list, sets the allowed operations and toggles row 1 once, by click or by
// Space. Row 1 should then hold 1 only where the grid may change data, row 0 must stay 0, and the
// box is reset so the next case starts unticked.
TEST_F(GridTest, CheckBoxesFlipByClickOrSpaceAndAreWrittenAtOnce)
{
    insert({{"a", "x"}, {"b", "y"}});
    openList();
    struct Case {
        const char *what;
        grid::Operations ops;
        int column;
        bool bySpace;
        // The stored value expected after one toggle: 1 when the case allows every operation, 0
        // when it allows none.
        qint64 want;
    } cases[] = {
        {"click", all, Sfxz, false, 1},
        {"space", all, Sfxz, true, 1},
        {"integer column shown as a check box", all, K, false, 1},
        {"grid that changes nothing", {}, Sfxz, false, 0},
        {"space where nothing changes", {}, Sfxz, true, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Reopening reads the table again, so each case starts from what was stored rather than
        // from the list as the last case left it.
        q.reopen();
        grid.setAllowedOperations(c.ops);
        const QString field = c.column == K ? "k" : "sfxz";
        if (c.bySpace) {
            // Space acts on the current cell, so row 1 must be made current first; a click picks
            // its cell by position instead.
            setCurrent(1, c.column);
            QTest::keyClick(&grid, Qt::Key_Space);
        } else {
            clickCell(1, c.column);
        }
        EXPECT_EQ(stored(iidAt(1), field).toLongLong(), c.want);
        EXPECT_EQ(shown().index(1, c.column).data(Qt::CheckStateRole).toInt(),
                  c.want ? Qt::Checked : Qt::Unchecked);
        // Only the cell acted on changes; the row above keeps the schema default of 0.
        EXPECT_EQ(stored(iidAt(0), field).toLongLong(), 0);
        // Back to unticked for the next case.
        q.setValue(1, q.fieldIndex(field), false);
    }
}

// Typing N over the current cell starts the editor with that letter, so "ew" completes "new".
// Return commits the text and moves one column right, from Name (1) to City (2).
TEST_F(GridTest, TypedTextIsWrittenAtOnceAndEnterMovesOn)
{
    insert({{"old", "北京"}});
    openList();
    grid.setAllowedOperations(all);
    setCurrent(0, Name);
    QTest::keyClick(&grid, Qt::Key_N);
    auto *editor = grid.viewport()->findChild<QLineEdit *>();
    // Stops here if the first key opened no editor, since the steps below would type into nothing.
    ASSERT_NE(editor, nullptr);
    QTest::keyClicks(editor, "ew");
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(stored(iidAt(0), "name").toString(), "new");
    EXPECT_EQ(text(0, Name), "new");
    EXPECT_EQ(grid.currentIndex().column(), City);

    // Neither a read-only column nor a grid without Update edits.
    EXPECT_FALSE(shown().flags(shown().index(0, City)) & Qt::ItemIsEditable);
    // setData reports false for a read-only column. With no operations allowed, even the editable
    // Name column refuses, and the table keeps both values.
    EXPECT_FALSE(shown().setData(shown().index(0, City), "上海", Qt::EditRole));
    grid.setAllowedOperations({});
    EXPECT_FALSE(shown().setData(shown().index(0, Name), "other", Qt::EditRole));
    EXPECT_EQ(stored(iidAt(0), "city").toString(), "北京");
    EXPECT_EQ(stored(iidAt(0), "name").toString(), "new");
}

// Writing the text "abc" into the number column n must fail: setData returns false, exactly one
// error box is recorded, and n keeps its default of 0.
TEST_F(GridTest, AFailedWriteShowsTheErrorBoxAndKeepsTheRow)
{
    insert({{"a", "x"}});
    openList();
    grid.setAllowedOperations(all);
    testsupport::MsgRecorder msgs;
    EXPECT_FALSE(shown().setData(shown().index(0, N), "abc", Qt::EditRole));
    ASSERT_EQ(msgs.calls.size(), 1);
    EXPECT_EQ(msgs.calls[0].kind, ui::MsgKind::Error);
    EXPECT_EQ(stored(iidAt(0), "n").toLongLong(), 0);
}

TEST_F(GridTest, AppendsWithDownPastTheLastRowOrInsert)
{
    insertNumbered(3);
    openList();
    const int width = grid.indicatorWidth();
    grid.setAllowedOperations(all);
    setCurrent(1, Name);
    QTest::keyClick(&grid, Qt::Key_Down); // not yet the last row
    EXPECT_EQ(shown().rowCount(), 3);
    // Down on the last row (row 2) appends row 3. That row is current in both the list and the
    // grid, in the Name column. Its number is the one-based 4, and the indicator keeps the width
    // it had at the opening.
    QTest::keyClick(&grid, Qt::Key_Down);
    EXPECT_EQ(shown().rowCount(), 4);
    EXPECT_EQ(q.currentRow(), 3);
    EXPECT_EQ(grid.currentIndex().row(), 3);
    EXPECT_EQ(grid.currentIndex().column(), Name);
    EXPECT_EQ(shown().headerData(3, Qt::Vertical).toString(), "4");
    EXPECT_EQ(grid.indicatorWidth(), width);
    // Nothing reaches the table until something is typed into the new row;
    // Down on it again adds no second one.
    EXPECT_EQ(storedCount(), 3);
    QTest::keyClick(&grid, Qt::Key_Down);
    EXPECT_EQ(shown().rowCount(), 4);

    // The first value put into the new row posts it, so the table count rises from 3 to 4 and the
    // row gets its iid.
    ASSERT_TRUE(shown().setData(shown().index(3, Name), "新行", Qt::EditRole));
    EXPECT_EQ(storedCount(), 4);
    const qint64 posted = iidAt(3);
    EXPECT_EQ(stored(posted, "name").toString(), "新行");
    // The other text columns are empty, not NULL.
    EXPECT_FALSE(stored(posted, "city").isNull());
    EXPECT_EQ(stored(posted, "city").toString(), "");
    EXPECT_FALSE(stored(posted, "memo").isNull());
    EXPECT_EQ(stored(posted, "n").toLongLong(), 0);

    // Insert on row 3 adds a fifth row and makes it current at index 4.
    QTest::keyClick(&grid, Qt::Key_Insert);
    EXPECT_EQ(shown().rowCount(), 5);
    EXPECT_EQ(grid.currentIndex().row(), 4);
    // Left untouched, the new row goes again.
    QTest::keyClick(&grid, Qt::Key_Up);
    EXPECT_EQ(shown().rowCount(), 4);
    EXPECT_EQ(q.recordCount(), 4);
    EXPECT_EQ(grid.currentIndex().row(), 3);
    EXPECT_EQ(storedCount(), 4);

    // With no operations allowed, neither Down past the last row nor Insert adds a row, in the
    // grid or in the table.
    grid.setAllowedOperations({});
    setCurrent(3, Name);
    QTest::keyClick(&grid, Qt::Key_Down);
    QTest::keyClick(&grid, Qt::Key_Insert);
    EXPECT_EQ(shown().rowCount(), 4);
    EXPECT_EQ(storedCount(), 4);
}

TEST_F(GridTest, CtrlDeleteAsksThenDeletes)
{
    insertNumbered(3);
    openList();
    testsupport::MsgRecorder msgs;
    setCurrent(1, Name);
    const qint64 iid = iidAt(1);

    QTest::keyClick(&grid, Qt::Key_Delete, Qt::ControlModifier); // grid that changes nothing
    EXPECT_TRUE(msgs.calls.isEmpty());

    grid.setAllowedOperations(all);
    // The recorder answers the first question with No, so the table still holds 3 rows.
    msgs.answers.push_back(QMessageBox::No);
    QTest::keyClick(&grid, Qt::Key_Delete, Qt::ControlModifier);
    ASSERT_EQ(msgs.calls.size(), 1);
    EXPECT_EQ(msgs.calls[0].kind, ui::MsgKind::Question);
    EXPECT_EQ(msgs.calls[0].text, "删除记录？");
    EXPECT_EQ(storedCount(), 3);

    // The queued No is used up. This second Ctrl+Delete removes r001 from the table and the grid,
    // and the grid's current row follows the list's.
    QTest::keyClick(&grid, Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(storedCount(), 2);
    // stored gives an invalid QVariant when no row has that iid.
    EXPECT_FALSE(stored(iid, "iid").isValid());
    EXPECT_EQ(shown().rowCount(), 2);
    EXPECT_EQ(grid.currentIndex().row(), q.currentRow());
    EXPECT_EQ(columnTexts(Name), QStringList({"r000", "r002"}));
}
