// What the grid shows and how it follows the list: column mapping, row
// numbers and the indicator width, title-click sorting, the current row in
// both directions, the row colour, Enter as Tab and finding.
#include "GridFixture.h"

#include "support/Hooks.h"

#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>

using namespace gridtest;

TEST_F(GridTest, ShowsTheVisibleColumnsInOrderWhateverTheFieldOrderOfTheList)
{
    insert({{"甲", "北京", true}, {"乙", "上海", false}});
    // The mapping is by field name, so a statement with another field order
    // shows the same grid.
    for (const QString &statement :
         {QString("select * from t order by iid"),
          QString("select memo, sfdy, iid, k, city, n, name, sfxz from t order by iid")}) {
        SCOPED_TRACE(statement.toStdString());
        openList(statement);
        ASSERT_EQ(shown().columnCount(), int(ShownCount));
        QStringList titles;
        for (int c = 0; c < shown().columnCount(); ++c)
            titles << shown().headerData(c, Qt::Horizontal).toString();
        EXPECT_EQ(titles, QStringList({"选中", "名称", "城市", "数量", "打印否", "标记"}));
        EXPECT_EQ(columnTexts(Name), QStringList({"甲", "乙"}));
        EXPECT_EQ(columnTexts(City), QStringList({"北京", "上海"}));
        EXPECT_EQ(shown().index(0, Sfdy).data(Qt::CheckStateRole).toInt(), Qt::Checked);
        EXPECT_EQ(shown().index(1, Sfdy).data(Qt::CheckStateRole).toInt(), Qt::Unchecked);
        EXPECT_EQ(text(0, Sfdy), ""); // a check box, no text
        EXPECT_EQ(shown().index(0, K).data(Qt::CheckStateRole).toInt(), Qt::Unchecked);
        // Hidden columns are not shown but can be read.
        EXPECT_EQ(grid.shownColumnOf("memo"), -1);
        EXPECT_EQ(grid.shownColumnOf("city"), City);
        EXPECT_EQ(grid.value(1, "memo").toString(), "备注乙");
        EXPECT_EQ(grid.model()->columnCount(), int(ShownCount));
        EXPECT_EQ(grid.horizontalHeader()->sectionSize(Name), 120); // kept over a reset
    }
    q.close();
    EXPECT_EQ(shown().rowCount(), 0);
    EXPECT_EQ(shown().columnCount(), int(ShownCount)); // titles stay
    EXPECT_FALSE(grid.value(0, "memo").isValid());
}

TEST_F(GridTest, NumbersRowsAndSizesTheIndicatorAtEachOpening)
{
    const int margin = grid::DBGridEh::IndicatorMargin;
    auto widthOf = [&](const char *count) {
        return grid.fontMetrics().horizontalAdvance(QString(count)) + margin;
    };
    auto numbers = [&] {
        QStringList out;
        for (int r = 0; r < shown().rowCount(); ++r)
            out << shown().headerData(r, Qt::Vertical).toString();
        return out;
    };
    insertNumbered(9);
    openList();
    EXPECT_EQ(grid.indicatorWidth(), widthOf("9"));
    EXPECT_EQ(grid.verticalHeader()->maximumWidth(), widthOf("9"));
    EXPECT_EQ(numbers(), QStringList({"1", "2", "3", "4", "5", "6", "7", "8", "9"}));

    // A row added to the open list is numbered, but the width waits for the
    // next opening.
    insertNumbered(1);
    EXPECT_EQ(grid.indicatorWidth(), widthOf("9"));
    q.reopen();
    EXPECT_EQ(grid.indicatorWidth(), widthOf("10"));
    EXPECT_EQ(numbers().last(), "10");

    q.close(); // a closed list keeps the width
    EXPECT_EQ(grid.indicatorWidth(), widthOf("10"));
    q.open();
    grid.setShowSerialNo(false);
    EXPECT_EQ(grid.indicatorWidth(), margin);
    EXPECT_EQ(numbers(), QStringList(10, QString()));
    grid.setShowSerialNo(true);
    EXPECT_EQ(grid.indicatorWidth(), widthOf("10"));
}

TEST_F(GridTest, TitleClicksSortTheListItselfAndKeepTheCurrentRecord)
{
    insert({{"b", "上海"}, {"a", "北京"}, {"c", "北京"}, {"a", "上海"}});
    openList();
    q.setCurrentRow(0); // "b"
    const qint64 current = iidAt(0);

    clickTitle(Name);
    EXPECT_EQ(columnTexts(Name), QStringList({"a", "a", "b", "c"}));
    EXPECT_EQ(grid.titleText(Name), "名称 ▲");
    EXPECT_EQ(q.asString(0, q.fieldIndex("name")), "a"); // the list itself is sorted
    EXPECT_EQ(iidAt(q.currentRow()), current);
    EXPECT_EQ(grid.currentIndex().row(), q.currentRow());
    EXPECT_EQ(shown().headerData(0, Qt::Vertical).toString(), "1");

    clickTitle(Name);
    EXPECT_EQ(columnTexts(Name), QStringList({"c", "b", "a", "a"}));
    EXPECT_EQ(grid.titleText(Name), "名称 ▼");
    EXPECT_EQ(iidAt(q.currentRow()), current);

    // Ctrl+click adds a column to the sort; again reverses that column.
    clickTitle(City, Qt::ControlModifier);
    EXPECT_EQ(grid.titleText(Name), "名称 ▼1");
    EXPECT_EQ(grid.titleText(City), "城市 ▲2");
    const QString beijing = "北京", shanghai = "上海";
    EXPECT_EQ(columnTexts(City), QStringList({beijing, shanghai, beijing, shanghai}));
    clickTitle(City, Qt::ControlModifier);
    EXPECT_EQ(columnTexts(City), QStringList({beijing, shanghai, shanghai, beijing}));
    EXPECT_EQ(columnTexts(Name), QStringList({"c", "b", "a", "a"}));
    EXPECT_EQ(iidAt(q.currentRow()), current);

    // A plain click starts a new sort; the captions themselves stay plain.
    clickTitle(City);
    EXPECT_EQ(grid.titleText(Name), "名称");
    EXPECT_EQ(grid.titleText(City), "城市 ▲");
    EXPECT_EQ(shown().headerData(City, Qt::Horizontal).toString(), "城市");
    q.reopen();
    EXPECT_EQ(grid.titleText(City), "城市");
}

TEST_F(GridTest, FollowsTheListsCurrentRowAndMovesIt)
{
    insertNumbered(200);
    openList();
    QCoreApplication::processEvents();
    EXPECT_EQ(grid.currentIndex().row(), 0);

    // The list moves: the grid selects the row and scrolls to it.
    q.setCurrentRow(150);
    EXPECT_EQ(grid.currentIndex().row(), 150);
    EXPECT_TRUE(grid.selectionModel()->isRowSelected(150, QModelIndex()));
    EXPECT_EQ(grid.selectionModel()->selectedRows().size(), 1);
    EXPECT_TRUE(grid.viewport()->rect().intersects(grid.visualRect(shown().index(150, Name))));
    q.reopen();
    ASSERT_TRUE(q.locate("iid", 120));
    EXPECT_EQ(grid.currentIndex().row(), q.currentRow());
    EXPECT_TRUE(grid.viewport()->rect().intersects(grid.visualRect(grid.currentIndex())));

    // The grid moves: a click or a key makes the row current in the list,
    // and the press signal sees it already current, whatever the button.
    QSignalSpy presses(&grid, &grid::DBGridEh::mousePressed);
    int currentAtPress = -1;
    QObject::connect(&grid, &grid::DBGridEh::mousePressed,
                     [&] { currentAtPress = q.currentRow(); });
    for (Qt::MouseButton b : {Qt::LeftButton, Qt::RightButton}) {
        const int row = grid.rowAt(grid.viewport()->height() / 2);
        clickCell(row, City, b);
        EXPECT_EQ(q.currentRow(), row);
        EXPECT_EQ(currentAtPress, row);
        QTest::keyClick(&grid, Qt::Key_Up);
        EXPECT_EQ(q.currentRow(), row - 1);
    }
    EXPECT_EQ(presses.size(), 2);
}

TEST_F(GridTest, ADoubleClickOnARowOrBelowTheRowsIsReported)
{
    insertNumbered(3);
    openList();
    QSignalSpy doubles(&grid, &grid::DBGridEh::dblClicked);
    int currentAtDouble = -1;
    QObject::connect(&grid, &grid::DBGridEh::dblClicked, [&] { currentAtDouble = q.currentRow(); });
    // On a row: that row is current when the signal comes.
    QTest::mouseDClick(grid.viewport(), Qt::LeftButton, {}, cellCentre(2, Name));
    EXPECT_EQ(doubles.size(), 1);
    EXPECT_EQ(currentAtDouble, 2);
    // Below the rows: the current row stays.
    q.setCurrentRow(1);
    const QPoint below(cellCentre(2, Name).x(), grid.viewport()->height() - 5);
    ASSERT_EQ(grid.rowAt(below.y()), -1);
    QTest::mouseDClick(grid.viewport(), Qt::LeftButton, {}, below);
    EXPECT_EQ(doubles.size(), 2);
    EXPECT_EQ(currentAtDouble, 1);
    EXPECT_EQ(q.currentRow(), 1);
}

TEST_F(GridTest, RowTextColourComesFromTheHook)
{
    insert({{"printed", "北京", true}, {"plain", "上海", false}});
    openList();
    grid.setRowTextColor(
        [this](int row) { return grid.value(row, "sfdy").toBool() ? QColor(0x800080) : QColor(); });
    for (int c = 0; c < ShownCount; ++c) {
        EXPECT_EQ(shown().index(0, c).data(Qt::ForegroundRole).value<QBrush>().color(),
                  QColor(0x80, 0x00, 0x80))
            << c;
        EXPECT_FALSE(shown().index(1, c).data(Qt::ForegroundRole).isValid()) << c;
    }
    // Unmarked in the grid, the row loses its colour.
    grid.setAllowedOperations(grid::Operation::Update);
    grid.toggleCheck(shown().index(0, Sfdy));
    EXPECT_FALSE(shown().index(0, Name).data(Qt::ForegroundRole).isValid());
}

TEST_F(GridTest, EnterMovesLikeTab)
{
    insertNumbered(3);
    openList();
    const int last = ShownCount - 1;
    struct Case {
        int row, column, wantRow, wantColumn;
    } cases[] = {{0, 0, 0, 1}, {0, last, 1, 0}, {2, last, 2, last}};
    for (const Case &c : cases) {
        setCurrent(c.row, c.column);
        QTest::keyClick(&grid, Qt::Key_Return);
        EXPECT_EQ(grid.currentIndex().row(), c.wantRow) << c.row << "," << c.column;
        EXPECT_EQ(grid.currentIndex().column(), c.wantColumn) << c.row << "," << c.column;
        EXPECT_EQ(q.currentRow(), c.wantRow);
    }
}

TEST_F(GridTest, FindsTextFromTheCurrentCell)
{
    insert({{"Apple", "北京"},
            {"banana", "上海"},
            {"apple pie", "北京"},
            {"Cherry", "广州"},
            {"APPLE", "上海"}});
    openList();
    using D = grid::FindOptions;
    struct Case {
        const char *what;
        int fromRow, fromColumn;
        grid::FindOptions o;
        int wantRow; // -1: not found, the current row stays
    } cases[] = {
        {"part, any case", 0, Name, {"apple", -1, false, false, D::Down}, 2},
        {"case-sensitive", 0, Name, {"APPLE", -1, true, false, D::Down}, 4},
        {"whole cell", 0, Name, {"apple", -1, false, true, D::Down}, 4},
        {"up", 4, Name, {"apple", -1, false, false, D::Up}, 2},
        {"down stops at the end", 4, Name, {"apple", -1, false, false, D::Down}, -1},
        {"all wraps to the top", 4, Name, {"apple", -1, false, false, D::All}, 0},
        {"one column, this row's cell lies ahead",
         0,
         Name,
         {"北京", City, false, false, D::Down},
         0},
        {"one column", 0, City, {"北京", City, false, false, D::Down}, 2},
        {"not in that column", 0, Name, {"北京", Name, false, false, D::All}, -1},
    };
    for (const Case &c : cases) {
        setCurrent(c.fromRow, c.fromColumn);
        EXPECT_EQ(grid.findNext(c.o), c.wantRow >= 0) << c.what;
        EXPECT_EQ(q.currentRow(), c.wantRow >= 0 ? c.wantRow : c.fromRow) << c.what;
    }

    // Ctrl+F: the dialog finds and keeps its place; a miss says so.
    testsupport::MsgRecorder msgs;
    testsupport::DialogAnswers answers;
    QStringList typed = {"cherry", "nothing"};
    answers.handlers["GridFindDialog"] = [&](QDialog *d) {
        EXPECT_EQ(d->windowTitle(), "查找");
        d->findChild<QLineEdit *>("edFindText")->setText(typed.takeFirst());
        d->findChild<QPushButton *>("btnFindNext")->click();
        return int(QDialog::Rejected);
    };
    setCurrent(0, Name);
    QTest::keyClick(&grid, Qt::Key_F, Qt::ControlModifier);
    EXPECT_EQ(q.currentRow(), 3);
    EXPECT_TRUE(msgs.calls.isEmpty());
    QTest::keyClick(&grid, Qt::Key_F, Qt::ControlModifier);
    EXPECT_EQ(q.currentRow(), 3);
    EXPECT_EQ(msgs.lastText(), "找不到“nothing”。");
}
