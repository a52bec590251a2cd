// The grid's find over a list kept as keys: one pass of the table, the
// text columns tested by the engine and the others as they show, always
// agreeing with the cells the grid shows; and a find stopped from the wait
// window.
#include "grid/GridFind.h"
#include "core/Progress.h"
#include "db/Connection.h"
#include "db/DataSource.h"
#include "db/Query.h"
#include "grid/DBGridEh.h"

#include "support/Hooks.h"
#include "support/ScratchDatabase.h"

#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// 600 generated rows mixing NULLs, text, dates, date-times, numbers and mistyped cells. They feed
// a grid of seven columns with iid last, so every kind of column meets the find.
class GridFind : public ::testing::Test {
protected:
    // One transaction wraps all 600 inserts, which are committed together at the end.
    void SetUp() override
    {
        // Names of every kind of letter (the Kelvin sign folds to k, ß has
        // no one-letter capital), NULL among them.
        const QStringList names = {"李", "Ann", "ANNA", "kk", "\u212A3", "straße", "", "0755"};
        db::Connection::Transaction tx(conn);
        db::Query ins(&conn);
        ins.sql().add("insert into f(name,d,n,k,b,memo) values(:name,:d,:n,:k,:b,:memo)");
        for (int i = 0; i < kRows; ++i) {
            // name is NULL when i % 11 == 0; otherwise it is names[i % 8] followed by the digit i
            // % 7. For example, i = 1 gives "Ann1", i = 3 gives "kk3", and i = 22 gives NULL.
            ins.paramByName("name") =
                i % 11 == 0 ? QVariant()
                            : QVariant(names[i % names.size()] + QString::number(i % 7));
            // d is NULL when i % 13 == 0, a date-time at 8:30 when i % 4 == 0, and a plain date
            // otherwise, offset by i % 30 days. For example, i = 4 gives a date-time four days
            // after the base date.
            ins.paramByName("d") =
                i % 13 == 0  ? QVariant()
                : i % 4 == 0 ? QVariant(QDateTime(QDate(2026, 1, 1).addDays(i % 30), QTime(8, 30)))
                             : QVariant(QDate(2026, 1, 1).addDays(i % 30));
            // Odd cells too: a date column holding other text and a number,
            // a number column holding text.
            if (i % 17 == 5)
                ins.paramByName("d") =
                    i % 2 ? QVariant("昨天 8:30") : QVariant("2026-13-45 00:00:00");
            // Set after the text rule, so this number wins for any i that meets both rules.
            if (i % 19 == 7)
                ins.paramByName("d") = 45000.5;
            // n is NULL for i % 9 == 0 and text for i % 23 == 3; otherwise it is (i % 6) * 0.5,
            // one of 0, 0.5 up to 2.5.
            ins.paramByName("n") = i % 9 == 0    ? QVariant()
                                   : i % 23 == 3 ? QVariant("约1.5")
                                                 : QVariant((i % 6) * 0.5);
            // k runs from -2 to 2. The list's condition k >= -1 drops every i with i % 5 == 0,
            // which is 120 of the 600 rows.
            ins.paramByName("k") = qint64(i % 5 - 2);
            ins.paramByName("b") = i % 3 == 0;
            // memo holds "True" on odd rows and NULL on even rows, so the search "True" meets a
            // text column.
            ins.paramByName("memo") = i % 2 ? QVariant("True") : QVariant();
            ins.execSQL();
        }
        tx.commit();
        grid.setColumns({{"name", "名称"},
                         {"d", "日期"},
                         {"n", "数量"},
                         {"k", "号"},
                         {"b", "打印否"},
                         {"memo", "备注"},
                         {"iid", "iid", 40, false}});
        grid.setDataSource(&ds);
        grid.resize(600, 300);
        grid.show();
    }
    // The budget is static, so it goes back to 16 << 20 (16777216) here; otherwise a budget of 1
    // left by a keyed case would carry into later tests.
    void TearDown() override { db::Query::setFullResultBudget(size_t(16) << 20); }

    void openList(bool keyed)
    {
        // A budget of 1 makes the query keep its list as keys; the ASSERT below confirms the mode
        // each budget gives.
        db::Query::setFullResultBudget(keyed ? 1 : size_t(16) << 20);
        // The table written: the list is read anew, not taken again as held.
        conn.execScript("update f set k = k where iid = 1");
        q.close();
        q.sql().clear();
        q.sql().add("select * from f where k>= :lo order by iid");
        q.paramByName("lo") = -1; // a list that leaves rows of the table out
        q.open();
        ASSERT_EQ(q.isKeyed(), keyed);
    }
    // A cell of the model the grid shows, which is the one findCell walks.
    QModelIndex cell(int row, int column) { return grid.displayModel()->index(row, column); }

    static constexpr int kRows = 600;
    testsupport::ScratchDatabase scratch{
        "CREATE TABLE f (iid INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT COLLATE NOCASE,"
        " d DATETIME, n DOUBLE, k INTEGER, b BOOLEAN NOT NULL DEFAULT 0, memo TEXT);"};
    db::Connection &conn = scratch.conn;
    db::Query q{&conn};
    db::DataSource ds{&q};
    grid::DBGridEh grid;
};

// The oracle: the walk over the cells as the grid shows them.
TEST_F(GridFind, FindsWhatTheShownCellsHoldForEveryKindOfColumn)
{
    using D = grid::FindOptions;
    const struct {
        const char *text;
        bool caseSensitive, wholeCell;
    } searches[] = {
        {"李", false, false},      {"ann", false, false},   {"ANN", true, false},
        {"Ann3", false, true},     {"k3", false, false},    {"K3", true, false},
        {"STRASSE", false, false}, {"075", false, false},   {"01-0", false, false},
        {"00:00", false, false},   {"8:30", false, false},  {"2026-01-05", false, true},
        {"1.5", false, false},     {".5", false, false},    {"-1", false, false},
        {"0", false, true},        {"True", false, false},  {"无", false, false},
        {"昨天", false, false},    {"13-45", false, false}, {"45000", false, false},
        {"约", false, false},      {"E", false, false},
    };
    // Shown positions of the name and n columns, following the setColumns order.
    const int name = 0, n = 2;
    for (bool keyed : {true, false}) {
        openList(keyed);
        for (const auto &s : searches) {
            // Column -1 is tried alongside the two single columns. Across both list modes this
            // gives 2 × 23 × 3 × 3 × 3 = 1242 checks.
            for (int column : {-1, name, n}) {
                for (D::Direction direction : {D::Down, D::Up, D::All}) {
                    for (QModelIndex from : {QModelIndex(), cell(7, name), cell(300, 3)}) {
                        SCOPED_TRACE(QString("%1 column %2 direction %3 from %4,%5 keyed %6")
                                         .arg(s.text)
                                         .arg(column)
                                         .arg(int(direction))
                                         .arg(from.row())
                                         .arg(from.column())
                                         .arg(keyed)
                                         .toStdString());
                        const grid::FindOptions o{s.text, column, s.caseSensitive, s.wholeCell,
                                                  direction};
                        // The expected cell comes from findCell walking the displayed cells; the
                        // grid's own search must agree with it.
                        const QModelIndex want = grid::findCell(*grid.displayModel(), from, o);
                        grid.setCurrentIndex(from);
                        // The start is read back from the grid, since an invalid index given to
                        // setCurrentIndex need not stay the current one.
                        const QModelIndex start = grid.currentIndex();
                        EXPECT_EQ(grid.findNext(o), want.isValid());
                        // On a hit the grid moves to the oracle's cell; on a miss it stays where
                        // it started.
                        EXPECT_EQ(grid.currentIndex(), want.isValid() ? want : start);
                    }
                }
            }
        }
    }
}

TEST_F(GridFind, AFindStoppedFromTheWaitWindowSaysNothingAndStaysPut)
{
    openList(true);
    int heard = 0;
    // The observer is global, so the old one is kept and put back once the key press returns.
    const core::Progress::Observer before = core::Progress::observer();
    // Every progress report is counted and must be cancellable; returning false stops the find at
    // its first report.
    core::Progress::setObserver([&](const core::Progress::Report &r) {
        ++heard;
        EXPECT_TRUE(r.cancellable);
        return false; // the user stops it at once
    });
    testsupport::MsgRecorder msgs;
    testsupport::DialogAnswers answers;
    // The dialog asks for "True", which the memo column holds on odd rows, so only the stop keeps
    // the find from moving.
    answers.handlers["GridFindDialog"] = [&](QDialog *d) {
        d->findChild<QLineEdit *>("edFindText")->setText("True");
        d->findChild<QPushButton *>("btnFindNext")->click();
        return int(QDialog::Rejected);
    };
    grid.setCurrentIndex(cell(5, 0));
    QTest::keyClick(&grid, Qt::Key_F, Qt::ControlModifier);
    core::Progress::setObserver(before);
    EXPECT_GT(heard, 0);
    EXPECT_EQ(grid.currentIndex(), cell(5, 0));
    // A stopped find shows no box, not even a not-found message; the text streamed on failure
    // shows any box that did appear.
    EXPECT_TRUE(msgs.calls.isEmpty()) << msgs.lastText().toStdString();
}

} // namespace
