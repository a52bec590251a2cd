// The data layer: parameters, NULLs, reopen, locate, dates, case-blind text,
// edits written by key, sorting.
#include "db/Connection.h"
#include "db/DataSource.h"
#include "db/Query.h"
#include "ui/MsgBox.h"

#include <QTemporaryDir>

#include "support/ScratchDatabase.h"
#include "support/TestApp.h"

#include <gtest/gtest.h>

namespace {

// gtest builds a new fixture for each test, so every test starts with its own ScratchDatabase
// holding the empty table t, opened with the key "k1".
class DbTest : public ::testing::Test {
protected:
    // Binds each column by name. The first four take a QVariant, so a default QVariant writes
    // NULL. b is a plain bool and is never NULL, which the NOT NULL column needs.
    void insert(const QVariant &name, const QVariant &n, const QVariant &k, const QVariant &d,
                bool b)
    {
        db::Query q(&conn);
        q.sql().add("insert into t(name,n,k,d,b) values(:name,:n,:k,:d,:b)");
        q.paramByName("name") = name;
        q.paramByName("n") = n;
        q.paramByName("k") = k;
        q.paramByName("d") = d;
        q.paramByName("b") = b;
        q.execSQL();
    }
    // name compares case-blind through COLLATE NOCASE. n defaults to 0, which the appendRow check
    // later reads back as "0".
    testsupport::ScratchDatabase scratch{
        "CREATE TABLE t (iid INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT COLLATE NOCASE,"
        " n DOUBLE DEFAULT 0, k INTEGER, d DATETIME, b BOOLEAN NOT NULL DEFAULT 0);",
        "k1"};
    // These aliases are declared after scratch, so they bind to members that are already built.
    QTemporaryDir &tmp = scratch.tmp;
    const QString &path = scratch.path;
    db::Connection &conn = scratch.conn;
};

TEST_F(DbTest, ParametersOfEachKindAndNullsReadAsEmpty)
{
    // A date-only value reads back as midnight through asDateTime and as "2026-03-05" through
    // asString. The boolean reads back as the text "True".
    insert(QString("张三"), 1.5, qint64(7), QDate(2026, 3, 5), true);
    insert(QVariant(), QVariant(), QVariant(), QVariant(), false);
    db::Query q(&conn);
    q.sql().add("select * from t order by iid");
    q.open();
    ASSERT_EQ(q.recordCount(), 2);
    EXPECT_EQ(q.fieldByName("name").asString(), "张三");
    EXPECT_EQ(q.fieldByName("n").asFloat(), 1.5);
    EXPECT_EQ(q.fieldByName("n").asString(), "1.5");
    EXPECT_EQ(q.fieldByName("k").asInteger(), 7);
    EXPECT_EQ(q.fieldByName("d").asDateTime(), QDateTime(QDate(2026, 3, 5), QTime(0, 0)));
    EXPECT_EQ(q.fieldByName("d").asString(), "2026-03-05");
    EXPECT_TRUE(q.fieldByName("b").asBoolean());
    EXPECT_EQ(q.fieldByName("b").asString(), "True");
    q.next();
    // In the second row every nullable column is null and reads as "". k reads as 0, and b reads
    // false because it was written as false.
    for (const char *f : {"name", "n", "k", "d"}) {
        EXPECT_TRUE(q.fieldByName(f).isNull()) << f;
        EXPECT_EQ(q.fieldByName(f).asString(), "") << f;
    }
    EXPECT_EQ(q.fieldByName("k").asInteger(), 0);
    EXPECT_FALSE(q.fieldByName("b").asBoolean());
    // An unknown field name throws rather than giving an empty field.
    EXPECT_THROW(q.fieldByName("nosuch"), db::DbError);
}

TEST_F(DbTest, StatementBuiltLineByLineKeepsParametersAndReopens)
{
    for (int i = 1; i <= 5; ++i)
        insert(QString("n%1").arg(i), i, qint64(i), QDate(2026, 1, i), false);
    db::Query q(&conn);
    // Each parameter is set as soon as its line is added, and it must survive the later add calls.
    // With lo=2 and hi=4, the rows k=2, 3 and 4 match, giving 3.
    q.sql().add("select * from t where k>= :lo ");
    q.paramByName("lo") = 2;
    q.sql().add(" and k<= :hi ");
    q.paramByName("hi") = 4;
    q.sql().add(" order by iid ");
    EXPECT_THROW(q.paramByName("nosuch"), db::DbError);
    q.open();
    EXPECT_EQ(q.recordCount(), 3);
    // The new row has k=3, inside the bounds. reopen runs the statement again with the same
    // values, so the count becomes 4.
    insert("n6", 3, qint64(3), QDate(2026, 1, 6), false);
    q.reopen();
    EXPECT_EQ(q.recordCount(), 4);
    EXPECT_TRUE(q.locate("name", "n6"));
    // n6 is last in iid order, so recNo is 4, counting from 1. A failed locate leaves the position
    // where it was.
    EXPECT_EQ(q.recNo(), 4);
    EXPECT_FALSE(q.locate("name", "zz"));
    EXPECT_EQ(q.recNo(), 4);
    // A statement without a value for one of its parameters fails.
    db::Query bad(&conn);
    bad.sql().add("select * from t where k= :k");
    EXPECT_THROW(bad.open(), db::DbError);
}

TEST_F(DbTest, DateBoundsCompareByDayAndTime)
{
    insert("a", 0, qint64(0), QDate(2026, 3, 4), false);
    insert("b", 0, qint64(0), QDate(2026, 3, 5), false);
    insert("c", 0, qint64(0), QDateTime(QDate(2026, 3, 5), QTime(9, 5, 7)), false);
    insert("d", 0, qint64(0), QDate(2026, 3, 6), false);
    db::Query q(&conn);
    // Rows a to d hold 3-4, 3-5 at midnight, 3-5 at 09:05:07 and 3-6.
    q.sql().add("select * from t where d>= :rq0 and d<= :rq1 order by iid");
    q.paramByName("rq0") = QDate(2026, 3, 5);
    q.paramByName("rq1") = QDate(2026, 3, 5);
    q.open();
    // Midnight bounds: the bare date of the day is in, the same day with a time is after it.
    ASSERT_EQ(q.recordCount(), 1);
    EXPECT_EQ(q.fieldByName("name").asString(), "b");
    q.close();
    // Raising the upper bound to the day's last second also takes in c. So last() lands on c,
    // whose time prints with the hour unpadded.
    q.paramByName("rq1") = QDateTime(QDate(2026, 3, 5), QTime(23, 59, 59));
    q.open();
    EXPECT_EQ(q.recordCount(), 2);
    q.last();
    EXPECT_EQ(q.fieldByName("d").asString(), "2026-03-05 9:05:07");
}

TEST_F(DbTest, TextEqualityAndLikeIgnoreCase)
{
    insert("Abc", 0, qint64(0), QVariant(), false);
    insert("O'Brien", 0, qint64(0), QVariant(), false);
    struct Case {
        const char *sql;
        QString value;
        int rows;
    };
    // "ABC" matches "Abc" through NOCASE. The apostrophe travels inside the bound value. "%%"
    // matches both rows, and "_bc" matches only "Abc".
    const Case cases[] = {
        {"select * from t where name= :v", "ABC", 1},
        {"select * from t where name like :v", "ab%", 1},
        {"select * from t where name like :v", "o'b%", 1},
        {"select * from t where name like :v", "%%", 2},
        {"select * from t where name like :v", "_bc", 1},
    };
    for (const Case &c : cases) {
        // A fresh query for each case, so no parameter carries over.
        db::Query q(&conn);
        q.sql().add(c.sql);
        q.paramByName("v") = c.value;
        q.open();
        EXPECT_EQ(q.recordCount(), c.rows) << c.sql << " " << c.value.toStdString();
    }
}

TEST_F(DbTest, EditsAreWrittenByKeyAndSortingReordersTheList)
{
    // Rows in iid order are b(n=2), a(n=1) and c(n=3), so setCurrentRow(1) selects a.
    insert("b", 2, qint64(1), QVariant(), false);
    insert("a", 1, qint64(2), QVariant(), false);
    insert("c", 3, qint64(3), QVariant(), false);
    db::Query q(&conn);
    q.sql().add("select * from t order by iid");
    q.open();
    db::DataSource model(&q);
    model.setEditable(true);
    q.setCurrentRow(1);
    q.sortBy({{q.fieldIndex("name"), true}});
    EXPECT_EQ(q.asString(0, q.fieldIndex("name")), "a");
    EXPECT_EQ(q.fieldByName("name").asString(), "a"); // the current record stays current
    // false sorts descending: n=3 puts c first, which shows that true means ascending.
    q.sortBy({{q.fieldIndex("n"), false}});
    EXPECT_EQ(q.asString(0, q.fieldIndex("name")), "c");

    const int b = q.fieldIndex("b");
    // Row 0 is now c. Checking the box must reach the table by key, as the separate query on name
    // 'c' confirms.
    EXPECT_TRUE(model.setData(model.index(0, b), Qt::Checked, Qt::CheckStateRole));
    db::Query check(&conn);
    check.sql().add("select b from t where name='c'");
    check.open();
    EXPECT_TRUE(check.fieldByName("b").asBoolean());

    // Deleting c and appending one row leaves 3 rows in the table, which shows that both edits
    // were written. n is not given, so it takes the table default.
    q.deleteRow(0);
    EXPECT_EQ(q.recordCount(), 2);
    const int pos = q.appendRow({{"name", "new"}, {"k", 9}});
    EXPECT_EQ(q.asString(pos, q.fieldIndex("name")), "new");
    EXPECT_EQ(q.asString(pos, q.fieldIndex("n")), "0"); // the table's default
    check.reopen();
    db::Query count(&conn);
    count.sql().add("select count(*) as c from t");
    count.open();
    EXPECT_EQ(count.fieldByName("c").asInteger(), 3);
}

// The data layer shows nothing: a value the table refuses is handed back to
// the caller (the grid shows it), and the row keeps its value.
TEST_F(DbTest, ARefusedEditIsToldToTheCallerAndShowsNothing)
{
    insert("a", 1, qint64(1), QVariant(), false);
    db::Query q(&conn);
    q.sql().add("select * from t order by iid");
    q.open();
    db::DataSource model(&q);
    model.setEditable(true);
    int boxes = 0;
    // The hook counts any message box the data layer tries to show instead of showing it. The
    // count must stay at 0.
    ui::setMsgHook([&](const ui::MsgCall &) {
        ++boxes;
        return QMessageBox::Ok;
    });
    const QModelIndex k = model.index(0, q.fieldIndex("k"));
    // "abc" is refused for the integer column k. The text goes to writeError and the cell keeps 1.
    // A valid value then clears the error.
    EXPECT_FALSE(model.setData(k, "abc", Qt::EditRole));
    EXPECT_EQ(model.writeError(), "'abc' is not a valid integer value");
    EXPECT_EQ(q.asString(0, q.fieldIndex("k")), "1");
    EXPECT_TRUE(model.setData(k, 5, Qt::EditRole));
    EXPECT_TRUE(model.writeError().isEmpty());
    ui::setMsgHook(nullptr);
    EXPECT_EQ(boxes, 0);
}

TEST_F(DbTest, WrongKeyMissingFileAndIntegrity)
{
    // A wrong key fails to open. A missing file fails without being created. checkFile accepts the
    // exported copy only with the key it was made under.
    db::Connection wrong;
    wrong.setDatabase(path, "other");
    EXPECT_THROW(wrong.open(), db::DbError);
    db::Connection missing;
    missing.setDatabase(tmp.path() + "/none.db", "k1");
    EXPECT_THROW(missing.open(), db::DbError);
    EXPECT_FALSE(QFile::exists(tmp.path() + "/none.db")); // never created
    insert("x", 0, qint64(0), QVariant(), false);
    conn.exportTo(tmp.path() + "/copy.db");
    EXPECT_TRUE(db::Connection::checkFile(tmp.path() + "/copy.db", "k1"));
    EXPECT_FALSE(db::Connection::checkFile(tmp.path() + "/copy.db", "k2"));
}

TEST_F(DbTest, ClosingTheConnectionClosesItsQueries)
{
    // Closing the connection also closes its open queries. Opening a query again reopens the
    // connection.
    db::Query q(&conn);
    q.sql().add("select * from t");
    q.open();
    conn.close();
    EXPECT_FALSE(q.isOpen());
    q.open(); // the connection opens itself again
    EXPECT_TRUE(conn.isOpen());
}

} // namespace
