// The data layer's parts: cells held compactly, big results kept as keys,
// transactions, reopening, and which files are taken.
#include "db/Connection.h"
#include "db/DataSource.h"
#include "db/Query.h"
#include "db/ResultSet.h"
#include "db/Statement.h"

#include <QCollator>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>

#include <sqlite3.h>

#include "support/ScratchDatabase.h"
#include "support/TestApp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>

namespace {

// ---- cells ------------------------------------------------------------------

TEST(ResultSetTest, EveryKindOfCellReadsBackAsStored)
{
    // A bare in-memory SQLite handle, so the statement and the result set are exercised without a
    // db::Connection or a file.
    sqlite3 *mem = nullptr;
    ASSERT_EQ(sqlite3_open(":memory:", &mem), SQLITE_OK);
    const QString longText = QString("收件人地址很长的一段文字").repeated(12);
    // Values on both sides of 62 and 63 and at the qint64 limits, plus texts of length 0, 62, 63
    // and 144 (longText is 12 characters times 12), cover small and large integers and short and
    // long texts in one row.
    const QVariantList values = {QVariant(),
                                 qint64(0),
                                 qint64(62),
                                 qint64(63),
                                 qint64(-1),
                                 std::numeric_limits<qint64>::min(),
                                 std::numeric_limits<qint64>::max(),
                                 1.5,
                                 -0.25,
                                 QString(""),
                                 QString(62, 'x'),
                                 QString(63, 'y'),
                                 longText,
                                 QString("张三 Li 13800138000")};
    QStringList marks;
    // Numbered parameters ?1 to ?14 make one result column per value, in the same order.
    for (int i = 1; i <= values.size(); ++i)
        marks << QString("?%1").arg(i);
    db::Statement st(mem, ("select " + marks.join(',')).toUtf8());
    for (int i = 0; i < values.size(); ++i)
        st.bind(i + 1, values[i]);
    db::ResultSet rs;
    // Field descriptions are taken from the prepared statement before the first step.
    rs.setFields(db::ResultSet::fieldsOf(st));
    ASSERT_TRUE(st.step());
    rs.appendRow(st);
    // Row 1 is edited below; row 0 stays as the reference the edits are checked against.
    rs.appendRow(st); // a second copy to edit
    for (int c = 0; c < values.size(); ++c) {
        const QVariant &v = values[c];
        SCOPED_TRACE(c);
        // The expected kind follows the bound QVariant: invalid gives Null, LongLong gives Int,
        // Double gives Float, and every QString gives Text, the empty one included.
        switch (v.metaType().id()) {
        case QMetaType::UnknownType: EXPECT_EQ(rs.kind(0, c), db::CellKind::Null); break;
        case QMetaType::LongLong:
            EXPECT_EQ(rs.kind(0, c), db::CellKind::Int);
            EXPECT_EQ(rs.integer(0, c), v.toLongLong());
            break;
        case QMetaType::Double:
            EXPECT_EQ(rs.kind(0, c), db::CellKind::Float);
            EXPECT_EQ(rs.number(0, c), v.toDouble());
            break;
        default:
            EXPECT_EQ(rs.kind(0, c), db::CellKind::Text);
            EXPECT_EQ(QString::fromUtf8(rs.text(0, c)), v.toString());
        }
    }
    // Edits of the same size and of another size leave the other cells be.
    rs.guessUndeclaredTypes();
    // Three edits: an Int replaced by an Int, the long text replaced by a short one, and a Null
    // replaced by text.
    rs.setCell(1, 1, qint64(1));
    rs.setCell(1, 12, QString("短"));
    rs.setCell(1, 0, QString("不再为空"));
    EXPECT_EQ(rs.integer(1, 1), 1);
    EXPECT_EQ(QString::fromUtf8(rs.text(1, 12)), "短");
    EXPECT_EQ(QString::fromUtf8(rs.text(1, 0)), "不再为空");
    // Starts at 2 and skips 12 so that only the unedited cells are compared between the two rows.
    for (int c = 2; c < values.size(); ++c) {
        if (c == 12)
            continue;
        EXPECT_EQ(rs.value(1, c), rs.value(0, c)) << c;
    }
    EXPECT_EQ(QString::fromUtf8(rs.text(0, 12)), longText); // the first row unchanged
    sqlite3_close(mem);
}

// ---- a table with waybill-like rows -------------------------------------------

class StorageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The empty surname and the mixed-case Latin names give empty-looking, NOCASE-equal and
        // pinyin-sorted names.
        const QStringList surnames = {"张", "李", "王", "赵", "Ann", "bob", "", "欧阳"};
        db::Connection::Transaction tx(conn);
        db::Query ins(&conn);
        ins.sql().add("insert into t(name,addr,n,k,d,b) values(:name,:addr,:n,:k,:d,:b)");
        // All 700 rows go in inside one transaction. For row i, name is NULL when i % 17 == 0, and
        // k runs from -2 to 2. d spans 40 days and b is true when i % 3 == 0. The table is fresh,
        // so iid 1 is i = 0: name NULL, k -2, b true, which later tests rely on.
        for (int i = 0; i < kRows; ++i) {
            ins.paramByName("name") =
                i % 17 == 0 ? QVariant()
                            : QVariant(surnames[i % surnames.size()] + QString::number(i % 13));
            ins.paramByName("addr") = QString("广东省深圳市南山区科技园%1号").arg(i * 7 % 101);
            ins.paramByName("n") = (i % 9) * 1.25;
            ins.paramByName("k") = qint64(i % 5 - 2);
            ins.paramByName("d") = QDate(2026, 1, 1).addDays(i % 40);
            ins.paramByName("b") = i % 3 == 0;
            ins.execSQL();
        }
        tx.commit();
    }
    // The budget is set through a static setter, so it is put back to 16 MiB here, keeping a keyed
    // setting from carrying into the next test.
    void TearDown() override { db::Query::setFullResultBudget(size_t(16) << 20); }

    void openAll(db::Query &q, bool keyed)
    {
        // A budget of one byte forces the keyed form for any result, while 16 MiB holds all 700
        // rows. The assert confirms which form was chosen.
        db::Query::setFullResultBudget(keyed ? 1 : size_t(16) << 20);
        q.close();
        q.sql().clear();
        // k is never below -2, so the list is the whole table in iid order.
        q.sql().add("select * from t where k>= :lo ");
        q.paramByName("lo") = -2;
        q.sql().add(" order by iid ");
        q.open();
        ASSERT_EQ(q.isKeyed(), keyed);
    }
    static QStringList rowsOf(const db::Query &q)
    {
        QStringList out;
        for (int p = 0; p < q.recordCount(); ++p) {
            QStringList cells;
            for (int c = 0; c < q.fieldCount(); ++c)
                cells << (q.isNull(p, c) ? "<null>" : q.asString(p, c));
            out << cells.join('|');
        }
        return out;
    }
    // Reads one column of the row with this key straight from the table through a fresh query,
    // bypassing the list under test. Returns an invalid QVariant when the row is gone.
    QVariant stored(qint64 iid, const char *column)
    {
        db::Query r(&conn);
        r.sql().add(QString("select %1 from t where iid= :iid").arg(column));
        r.paramByName("iid") = iid;
        r.open();
        return r.isEmpty() ? QVariant() : r.field(0).value();
    }

    static constexpr int kRows = 700; // more than two blocks of keyed rows
    testsupport::ScratchDatabase scratch{
        "CREATE TABLE t (iid INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT COLLATE NOCASE,"
        " addr TEXT COLLATE NOCASE, n DOUBLE DEFAULT 0, k INTEGER DEFAULT 0, d DATETIME,"
        " b BOOLEAN NOT NULL DEFAULT 0);"};
    // These references are declared after scratch, and members are set up in declaration order, so
    // they bind to an already built database.
    const QString &path = scratch.path;
    db::Connection &conn = scratch.conn;
};

TEST_F(StorageTest, KeyedRowsShowSortAndFindAsHeldRowsDo)
{
    db::Query full(&conn), keyed(&conn);
    openAll(full, false);
    openAll(keyed, true);
    ASSERT_EQ(keyed.recordCount(), kRows);
    EXPECT_EQ(rowsOf(keyed), rowsOf(full));
    for (const char *field : {"name", "n", "d", "b"}) {
        for (bool up : {true, false}) {
            SCOPED_TRACE(std::string(field) + (up ? " up" : " down"));
            // iid ascending comes second, so rows that tie on the field still get one fixed order
            // and the two lists can be compared row by row.
            const QList<db::SortKey> keys = {{full.fieldIndex(field), up},
                                             {full.fieldIndex("iid"), true}};
            // The same row is made current in both lists before the sort, and both must leave the
            // same record current after it.
            full.setCurrentRow(123);
            keyed.setCurrentRow(123);
            full.sortBy(keys);
            keyed.sortBy(keys);
            EXPECT_EQ(rowsOf(keyed), rowsOf(full));
            EXPECT_EQ(keyed.fieldByName("iid").asInteger(), full.fieldByName("iid").asInteger());
        }
    }
    EXPECT_TRUE(keyed.locate("iid", 650));
    EXPECT_EQ(keyed.fieldByName("iid").asInteger(), 650);
    // A key that no row holds must report false rather than settle on some row.
    EXPECT_FALSE(keyed.locate("iid", 99999));
    EXPECT_TRUE(keyed.locate("name", "李1"));
    EXPECT_EQ(keyed.fieldByName("name").asString(), "李1");
}

// A title click orders text as the Chinese collation does (pinyin), without
// regard to case, NULL first (last going down), and rows that compare equal
// keep the order they had: the order QCollator gives, held and keyed alike.
TEST_F(StorageTest, TitleSortOrdersTextAsTheChineseCollationAndKeepsTies)
{
    // Twenty-six values: Han names with several readings, case variants, empty text next to NULL,
    // digits as text, accented Latin, a character outside the BMP, full-width letters and
    // traditional next to simplified forms.
    const QVariantList texts = {
        QString("张三"),  QString("李四"),   QString("王五"),   QString("阿三"),   QString("重庆"),
        QString("长城"),  QString("银行"),   QString("行人"),   QString("apple"),  QString("Apple"),
        QString("APPLE"), QString("banana"), QString("Banana"), QString(""),       QVariant(),
        QString("10"),    QString("9"),      QString("éclair"), QString("eclair"), QString("𠀀字"),
        QString("-x"),    QString("Ｚ全角"), QString("z"),      QString("中国"),   QVariant(),
        QString("中國")};
    conn.execScript("delete from t");
    {
        db::Connection::Transaction tx(conn);
        db::Query ins(&conn);
        ins.sql().add("insert into t(name, addr) values(:name, :addr)");
        for (int i = 0; i < kRows; ++i) {
            ins.paramByName("name") = texts[i % texts.size()];
            // addr takes another walk through the values than name, so sorting on one column
            // leaves ties that the other column's earlier order must keep.
            ins.paramByName("addr") = texts[(i * 7 + i / 50) % texts.size()];
            ins.execSQL();
        }
        tx.commit();
    }
    // Snapshot of each row's two texts by key. The expected orders are computed from this
    // snapshot, not from the lists under test.
    QHash<qint64, QVariantList> stored; // iid -> name, addr
    {
        db::Query all(&conn);
        all.sql().add("select iid, name, addr from t");
        all.open();
        for (int p = 0; p < all.recordCount(); ++p)
            stored[all.value(p, 0).toLongLong()] = {all.value(p, 1), all.value(p, 2)};
    }
    QCollator collator(QLocale(QLocale::Chinese, QLocale::China));
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // Held, kept as keys and read through, kept as keys far apart (looked up).
    const struct {
        bool keyed;
        const char *sql;
    } lists[] = {{false, "select * from t order by iid"},
                 {true, "select * from t order by iid"},
                 {true, "select * from t where iid % 5 = 0 order by iid"}};
    for (const auto &list : lists) {
        db::Query::setFullResultBudget(list.keyed ? 1 : size_t(16) << 20);
        db::Query q(&conn);
        q.sql().add(list.sql);
        q.open();
        ASSERT_EQ(q.isKeyed(), list.keyed);
        const auto listed = [&] {
            QList<qint64> out;
            for (int p = 0; p < q.recordCount(); ++p)
                out << q.value(p, q.fieldIndex("iid")).toLongLong();
            return out;
        };
        // Each sort starts from the order the one before left.
        const struct {
            int column; // in stored
            const char *field;
            bool up;
        } sorts[] = {{1, "addr", true}, {0, "name", true}, {0, "name", false}, {1, "addr", false}};
        for (const auto &s : sorts) {
            SCOPED_TRACE(std::string(list.sql) + (list.keyed ? " keyed " : " held ") + s.field
                         + (s.up ? " up" : " down"));
            // The expected order starts from the list's current order and uses a stable sort, so
            // ties keep the order the previous sort left. NULL ranks lowest, and because r is only
            // flipped for a downward sort, NULLs come first going up and last going down.
            QList<qint64> expected = listed();
            std::stable_sort(expected.begin(), expected.end(), [&](qint64 a, qint64 b) {
                const QVariant &x = stored[a][s.column], &y = stored[b][s.column];
                const int r = x.isNull() || y.isNull()
                                  ? (x.isNull() == y.isNull() ? 0 : (x.isNull() ? -1 : 1))
                                  : collator.compare(x.toString(), y.toString());
                return s.up ? r < 0 : r > 0;
            });
            // One key with no tiebreaker, so the order of ties is part of what is checked.
            q.sortBy({{q.fieldIndex(s.field), s.up}});
            ASSERT_EQ(listed(), expected);
        }
    }
}

TEST_F(StorageTest, KeyedRowsTakeEditsLikeHeldRows)
{
    db::Query q(&conn);
    openAll(q, true);
    db::DataSource model(&q);
    const int name = q.fieldIndex("name");
    // The key is taken before the edit, so the table can be read back for that row.
    const qint64 at600 = q.value(600, q.fieldIndex("iid")).toLongLong();
    q.setValue(600, name, "改了");
    EXPECT_EQ(q.asString(600, name), "改了");
    // The edit is already in the table when setValue returns.
    EXPECT_EQ(stored(at600, "name").toString(), "改了");

    q.setColumn(q.fieldIndex("b"), true);
    // Rows on both sides of 255 and 256 and the last row all show the tick, and the count below
    // shows that every row of the table took it.
    for (int p : {0, 255, 256, 699})
        EXPECT_TRUE(q.value(p, q.fieldIndex("b")).toBool()) << p;
    db::Query count(&conn);
    count.sql().add("select count(*) from t where b = 1");
    count.open();
    EXPECT_EQ(count.field(0).asInteger(), kRows);

    q.deleteRow(0);
    EXPECT_EQ(q.recordCount(), kRows - 1);
    // The row with iid 1 is gone, so iid 2 moves up to position 0.
    EXPECT_EQ(q.value(0, q.fieldIndex("iid")).toLongLong(), 2);

    const int pos = q.appendRow({});
    // An appended row is not posted while it is empty: it stays inserting until a value is set.
    EXPECT_TRUE(q.isInserting());
    EXPECT_TRUE(q.isNull(pos, name));
    q.setValue(pos, name, "新");
    EXPECT_FALSE(q.isInserting());
    const qint64 key = q.value(pos, q.fieldIndex("iid")).toLongLong();
    // The posted row gets a new key past the 700 loaded rows.
    EXPECT_GT(key, kRows);
    EXPECT_EQ(stored(key, "name").toString(), "新");
    // An addr that was never typed is stored as empty text, not NULL.
    EXPECT_EQ(stored(key, "addr").toString(), ""); // empty, not NULL
    EXPECT_FALSE(stored(key, "addr").isNull());
}

TEST_F(StorageTest, EmptiedCellsStoreEmptyValuesAndAnEmptyDateIsRefused)
{
    // Setting d to empty text must throw DbError with exactly this message. If nothing is thrown
    // the test fails.
    const auto refusesEmptyDate = [](db::Query &q, int pos) {
        try {
            q.setValue(pos, q.fieldIndex("d"), "");
            ADD_FAILURE() << "an empty date was taken";
        } catch (const db::DbError &e) {
            EXPECT_EQ(e.message(), "日期格式不对！");
        }
    };
    // What new rows are given, asked for in the transaction of the insert.
    const QDate given(2026, 3, 1);
    int asked = 0;
    // Counts how often the new-row values are asked for, and checks that each call comes inside
    // the insert's transaction.
    const auto newRowValues = [&] {
        ++asked;
        EXPECT_TRUE(conn.inTransaction());
        return QVariantHash{{"d", given}, {"k", qint64(7)}};
    };
    for (bool keyed : {false, true}) {
        SCOPED_TRACE(keyed);
        db::Query q(&conn);
        openAll(q, keyed);
        const qint64 key = q.value(5, q.fieldIndex("iid")).toLongLong();
        // Emptying a text cell stores '' and emptying a number stores 0, never NULL.
        q.setValue(5, q.fieldIndex("name"), "");
        q.setValue(5, q.fieldIndex("n"), "");
        EXPECT_EQ(stored(key, "name").toString(), "");
        EXPECT_FALSE(stored(key, "name").isNull());
        EXPECT_EQ(stored(key, "n").toDouble(), 0.0);
        EXPECT_FALSE(stored(key, "n").isNull());
        const QVariant before = stored(key, "d");
        refusesEmptyDate(q, 5);
        // The refused edit leaves both the table and the list's value as they were.
        EXPECT_EQ(stored(key, "d"), before);
        EXPECT_EQ(q.value(5, q.fieldIndex("d")).toDate(), before.toDateTime().date());

        // A new row: an emptied date posts nothing; typed values win over
        // those given.
        q.setNewRowValues(newRowValues);
        asked = 0;
        const int pos = q.appendRow({});
        // The refused date posts nothing, so the row stays inserting and the given values are not
        // asked for yet.
        refusesEmptyDate(q, pos);
        EXPECT_TRUE(q.isInserting());
        EXPECT_EQ(asked, 0);
        // The first accepted value posts the row and asks for the given values exactly once. The
        // typed k of 9 wins over the given 7, while d comes from the given values.
        q.setValue(pos, q.fieldIndex("k"), 9);
        EXPECT_EQ(asked, 1);
        const qint64 added = q.value(pos, q.fieldIndex("iid")).toLongLong();
        EXPECT_GT(added, kRows);
        EXPECT_EQ(stored(added, "d").toDateTime(), given.startOfDay());
        EXPECT_EQ(stored(added, "k").toLongLong(), 9);
        EXPECT_EQ(q.value(pos, q.fieldIndex("d")).toDate(), given);
        // A refusal after the row was posted keeps the stored date.
        refusesEmptyDate(q, pos);
        EXPECT_EQ(stored(added, "d").toDateTime(), given.startOfDay());
    }
    // A list without the given columns stores them all the same.
    db::Query narrow(&conn);
    narrow.sql().add("select iid, name from t");
    narrow.open();
    narrow.setNewRowValues(newRowValues);
    // The list has no d or k column, yet the given values still reach the table.
    const int pos = narrow.appendRow({{"name", "新"}});
    const qint64 added = narrow.value(pos, narrow.fieldIndex("iid")).toLongLong();
    EXPECT_EQ(stored(added, "d").toDateTime(), given.startOfDay());
    EXPECT_EQ(stored(added, "k").toLongLong(), 7);
}

TEST_F(StorageTest, AReopenShowsWhatTheTableHoldsNow)
{
    db::Query q(&conn);
    q.sql().add("select * from t where iid= :iid");
    q.paramByName("iid") = 1;
    q.open();
    EXPECT_EQ(q.fieldByName("k").asInteger(), -2);
    const auto readK = [&] {
        q.reopen();
        return q.fieldByName("k").asInteger();
    };
    // A write through this same connection.
    conn.execScript("update t set k = 41 where iid = 1"); // this connection
    EXPECT_EQ(readK(), 41);
    {
        // Another connection writes the same file and closes at the end of the block.
        db::Connection other; // another writer of the file
        other.setDatabase(path, "k");
        other.execScript("update t set k = 42 where iid = 1");
    }
    EXPECT_EQ(readK(), 42);
    try {
        db::Connection::Transaction tx(conn);
        conn.execScript("update t set k = 43 where iid = 1");
        // Inside the open transaction the reopen sees the uncommitted 43. The throw leaves tx
        // uncommitted and the write is undone.
        EXPECT_EQ(readK(), 43);
        throw std::runtime_error("undo");
    } catch (const std::runtime_error &) {}
    EXPECT_EQ(readK(), 42);
    conn.close();
    // The reopen still reads 42 after the connection was closed.
    EXPECT_EQ(readK(), 42);
}

// A list is read again only when a table it reads was written: a write to
// another table leaves its rows as they are, without running it again.
TEST_F(StorageTest, AReopenRunsTheStatementAgainOnlyWhenItsTablesChanged)
{
    conn.execScript("CREATE TABLE other (iid INTEGER PRIMARY KEY, x TEXT);");
    int runs = 0;
    // Counts each run of a statement whose SQL holds the list's text. Runs of other statements are
    // not counted.
    sqlite3_trace_v2(
        conn.handle(), SQLITE_TRACE_STMT,
        [](unsigned, void *counter, void *stmt, void *) {
            if (QByteArray(sqlite3_sql(static_cast<sqlite3_stmt *>(stmt))).contains("k>= :lo"))
                ++*static_cast<int *>(counter);
            return 0;
        },
        &runs);
    db::Query list(&conn);
    list.sql().add("select * from t where k>= :lo ");
    list.paramByName("lo") = -2;
    list.open();
    ASSERT_EQ(runs, 1);
    auto exec = [&](const char *sql) {
        db::Query q(&conn);
        q.sql().add(sql);
        q.execSQL();
    };
    exec("insert into other(x) values('a')");
    list.reopen();
    // A write to another table must not run the list's statement again.
    EXPECT_EQ(runs, 1) << "another table was written";

    db::Query edit(&conn); // a row written back by its key
    edit.sql().add("select * from t where iid = 3");
    edit.open();
    // A row written back by key through another query on t marks the list's table as changed.
    edit.setValue(0, edit.fieldIndex("name"), "改");
    list.reopen();
    EXPECT_EQ(runs, 2);
    EXPECT_TRUE(list.locate("name", "改"));

    // A delete with no WHERE.
    exec("delete from t"); // emptied at once, without a row-by-row report
    list.reopen();
    EXPECT_EQ(runs, 3);
    EXPECT_TRUE(list.isEmpty());
    // With no write since the last reopen, a second reopen runs nothing.
    list.reopen();
    EXPECT_EQ(runs, 3);
    // The trace is removed before runs, which the callback writes to, goes out of scope.
    sqlite3_trace_v2(conn.handle(), 0, nullptr, nullptr);
}

// ---- reading ahead ---------------------------------------------------------------

// Turns of the event loop until the list has read every row.
void readByEvents(const db::Query &q)
{
    // Waits at most 100 ms per turn and stops after 100000 turns, so a list that never completes
    // ends the loop instead of hanging. Callers then assert isComplete.
    for (int turn = 0; !q.isComplete() && turn < 100000; ++turn)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
}

TEST_F(StorageTest, AListReadingAheadShowsItsFirstRowsThenGrowsToTheWholeResult)
{
    for (bool keyed : {false, true}) {
        SCOPED_TRACE(keyed);
        db::Query whole(&conn), ahead(&conn);
        openAll(whole, keyed);
        // Reading ahead is turned on before open, and the model is attached before open, so the
        // model sees the list grow from its first rows.
        ahead.setReadsAhead(true);
        db::DataSource model(&ahead);
        QList<int> shown; // the model's rows each time more came
        // Records the model's row count each time more rows arrive.
        QObject::connect(&ahead, &db::Query::rowsAdded, [&] { shown << model.rowCount(); });
        openAll(ahead, keyed);
        // Right after open only part of the rows has been read, the model shows exactly those
        // rows, and the first row is current.
        ASSERT_FALSE(ahead.isComplete());
        EXPECT_GT(ahead.rowsRead(), 0);
        EXPECT_LT(ahead.rowsRead(), kRows);
        EXPECT_EQ(model.rowCount(), ahead.rowsRead());
        EXPECT_EQ(ahead.currentRow(), 0);
        readByEvents(ahead);
        ASSERT_TRUE(ahead.isComplete());
        EXPECT_EQ(model.rowCount(), kRows);
        // The counts never shrink and the last one is the whole result.
        EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end()));
        EXPECT_EQ(shown.value(shown.size() - 1), kRows);
        EXPECT_EQ(rowsOf(ahead), rowsOf(whole));
    }
}

// Each command that needs the whole list gives on a list still reading
// what it gives on one read whole.
TEST_F(StorageTest, WholeListCommandsOnAListStillReadingGiveWhatTheyGiveOnAWholeOne)
{
    const auto keysOf = [](db::Query &q) {
        QStringList out;
        for (int p = 0; p < q.recordCount(); ++p)
            out << q.asString(p, q.fieldIndex("iid"));
        return out.join(',');
    };
    // Returns both the table's b column in key order and the list's b cells, so a tick command
    // must change the table and the list alike.
    const auto ticks = [&](db::Query &q) {
        db::Query stored(&conn);
        stored.sql().add("select group_concat(b) from (select b from t order by iid)");
        stored.open();
        QStringList shown;
        for (int p = 0; p < q.recordCount(); ++p)
            shown << q.asString(p, q.fieldIndex("b"));
        return stored.field(0).asString() + "|" + shown.join(',');
    };
    const struct {
        const char *what;
        std::function<QString(db::Query &)> run;
    } commands[] = {
        {"count", [](db::Query &q) { return QString::number(q.recordCount()); }},
        {"last row",
         [](db::Query &q) {
             q.last();
             return q.fieldByName("iid").asString();
         }},
        {"walk to the end (a batch print's)",
         [](db::Query &q) {
             // Moves through the rows with first, eof and next to the very end.
             QStringList walked;
             for (q.first(); !q.eof(); q.next())
                 walked << q.fieldByName("iid").asString();
             return walked.join(',');
         }},
        {"a row past those read",
         [](db::Query &q) { return q.asString(690, q.fieldIndex("addr")); }},
        {"locate a key past those read",
         [](db::Query &q) { return QString::number(q.locate("iid", 650) ? q.currentRow() : -1); }},
        {"locate a text not there",
         [](db::Query &q) {
             return QString::number(q.locate("name", "无此人") ? 1 : q.currentRow());
         }},
        {"sort",
         [&](db::Query &q) {
             q.sortBy({{q.fieldIndex("addr"), false}, {q.fieldIndex("iid"), true}});
             return keysOf(q);
         }},
        {"tick all",
         [&](db::Query &q) {
             q.setColumn(q.fieldIndex("b"), true);
             return ticks(q);
         }},
        {"untick all",
         [&](db::Query &q) {
             q.setColumn(q.fieldIndex("b"), false);
             return ticks(q);
         }},
        {"find",
         [](db::Query &q) {
             QStringList found;
             const std::vector<int> fields = {q.fieldIndex("name"), q.fieldIndex("d"),
                                              q.fieldIndex("n")};
             for (const db::Query::Hit &h : q.findText(fields, {"1", false, false}))
                 found << QString("%1:%2").arg(h.pos).arg(h.fields);
             return found.join(',');
         }},
    };
    // Puts b back to SetUp's pattern, true where (iid - 1) % 3 == 0, so every command starts from
    // the same table.
    const auto untouched = [&] { conn.execScript("update t set b = ((iid - 1) % 3 = 0)"); };
    for (bool keyed : {false, true}) {
        for (const auto &c : commands) {
            SCOPED_TRACE(std::string(c.what) + (keyed ? ", keyed" : ""));
            db::Query whole(&conn);
            openAll(whole, keyed);
            // The wanted result comes from a list read whole, which is closed before the list
            // reading ahead is opened on the same restored table.
            const QString want = c.run(whole);
            whole.close();
            untouched();
            db::Query ahead(&conn);
            ahead.setReadsAhead(true);
            openAll(ahead, keyed);
            ASSERT_FALSE(ahead.isComplete());
            // Each command must give the same text on the list that is still reading.
            EXPECT_EQ(c.run(ahead), want);
            untouched();
        }
    }
}

// A write of the table read is made after the list has read its rows: the
// list holds what its statement gave when it opened. Reopening drops the
// old reading.
TEST_F(StorageTest, AListStillReadingIsReadWholeBeforeItsTableIsWritten)
{
    const auto open = [&](db::Query &q, int lo) {
        q.close();
        q.sql().clear();
        q.sql().add("select * from t where k>= :lo order by iid");
        q.paramByName("lo") = lo;
        q.open();
    };
    db::Query whole(&conn), ahead(&conn), write(&conn);
    open(whole, 0);
    const QStringList before = rowsOf(whole);
    ahead.setReadsAhead(true);
    open(ahead, 0);
    ASSERT_FALSE(ahead.isComplete());
    // Writes rows past those read so far. If they were read after the write, k = -5 would drop
    // them from the k >= 0 list.
    write.sql().add("update t set k = -5, name = 'x' where iid > 600");
    write.execSQL();
    // The write leaves the list complete, with the same count and the same last key it had before
    // the write.
    EXPECT_TRUE(ahead.isComplete());
    ASSERT_EQ(ahead.recordCount(), before.size());
    EXPECT_EQ(ahead.asString(ahead.recordCount() - 1, ahead.fieldIndex("iid")),
              before.last().section('|', 0, 0));

    // Reopening with another bound starts a fresh reading. The second reopen's rows must match a
    // whole list opened with k >= 1.
    open(ahead, -1);
    ASSERT_FALSE(ahead.isComplete());
    open(ahead, 1);
    readByEvents(ahead);
    open(whole, 1);
    EXPECT_EQ(rowsOf(ahead), rowsOf(whole));
}

// A range over an indexed date that covers most of the table is read in
// key order without the index; the rows and their order are those of the
// engine's own plan.
TEST_F(StorageTest, AWideDateRangeIsReadInKeyOrderWithTheSameRowsInTheSameOrder)
{
    conn.execScript("CREATE INDEX t_d ON t(d);");
    // The conditions sit on separate lines. The planned text must stay equal to this when the
    // range is narrow.
    const QString statement = "select * from t where k>= :lo \n and d>= :rq0 \n and d<= :rq1 "
                              "\n order by iid ";
    const QDate first(2026, 1, 1); // the rows' dates run over 40 days from here
    // keyOrder tells whether the range covers enough of the 40 days to be rewritten and read in
    // key order.
    const struct {
        const char *what;
        QVariant from, to;
        bool keyOrder;
    } cases[] = {
        {"three days", first.addDays(3), first.addDays(5), false},
        {"a third of the days", first.addDays(10), first.addDays(22), false},
        {"most days", first.addDays(2), first.addDays(39), true},
        {"beyond both ends", first.addDays(-100), first.addDays(100), true},
        {"after the last day", first.addDays(50), first.addDays(60), false},
        {"date-times", first.startOfDay(), QDateTime(first.addDays(38), QTime(12, 0)), true},
        {"a bound that reads as a number", QString("20260101"), first.addDays(39), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        db::Query planned(&conn), plain(&conn);
        planned.setWideRangeColumn("t", "d");
        for (db::Query *q : {&planned, &plain}) {
            q->sql().add(statement);
            q->paramByName("lo") = -2;
            q->paramByName("rq0") = c.from;
            q->paramByName("rq1") = c.to;
        }
        const QString text = planned.plannedText();
        // plannedText changes the statement only for the wide cases.
        EXPECT_EQ(text != statement, c.keyOrder) << text.toStdString();
        // Column 3 of EXPLAIN QUERY PLAN is the step's detail text, which names the index when the
        // engine uses it.
        db::Statement plan(conn.handle(), ("explain query plan " + text).toUtf8());
        QStringList steps;
        while (plan.step())
            steps << QString::fromUtf8(
                reinterpret_cast<const char *>(sqlite3_column_text(plan.handle(), 3)));
        EXPECT_EQ(steps.join(';').contains("t_d"), !c.keyOrder) << steps.join(';').toStdString();
        planned.open();
        plain.open();
        // Rewritten or not, the rows and their order must match the plain statement's.
        EXPECT_EQ(rowsOf(planned), rowsOf(plain));
    }
}

// ---- transactions -------------------------------------------------------------

TEST_F(StorageTest, TransactionsCommitTogetherOrNotAtAll)
{
    auto count = [&] {
        db::Query c(&conn);
        c.sql().add("select count(*) from t");
        c.open();
        return int(c.field(0).asInteger());
    };
    { // committed
        db::Connection::Transaction tx(conn);
        conn.execScript("insert into t(name) values('a')");
        conn.execScript("insert into t(name) values('b')");
        tx.commit();
    }
    EXPECT_EQ(count(), kRows + 2);
    // The second statement fails, DbError leaves tx uncommitted, and the first insert is undone
    // with it.
    try { // an error between two statements undoes the first
        db::Connection::Transaction tx(conn);
        conn.execScript("insert into t(name) values('c')");
        conn.execScript("insert into nosuch values(1)");
        tx.commit();
    } catch (const db::DbError &) {}
    EXPECT_EQ(count(), kRows + 2);
    EXPECT_FALSE(conn.inTransaction());
    { // an inner one undone, the outer kept
        // The inner transaction is undone by its exception while the outer one keeps its insert of
        // 'd' and commits, giving 703 rows.
        db::Connection::Transaction outer(conn);
        conn.execScript("insert into t(name) values('d')");
        try {
            db::Connection::Transaction inner(conn);
            conn.execScript("insert into t(name) values('e')");
            throw std::runtime_error("inner");
        } catch (const std::runtime_error &) {}
        outer.commit();
    }
    EXPECT_EQ(count(), kRows + 3);
    // A commit the engine refuses leaves nothing behind and says so.
    conn.execScript("PRAGMA foreign_keys = ON;"
                    "CREATE TABLE child (id INTEGER PRIMARY KEY, tid INTEGER"
                    " REFERENCES t(iid) DEFERRABLE INITIALLY DEFERRED);");
    db::Query list(&conn);
    list.sql().add("select * from t order by iid");
    list.open();
    EXPECT_THROW(
        {
            db::Connection::Transaction tx(conn);
            list.setValue(0, list.fieldIndex("name"), "不算数");
            conn.execScript("insert into child(tid) values(999999)");
            tx.commit();
        },
        db::DbError);
    EXPECT_FALSE(conn.inTransaction());
    EXPECT_EQ(count(), kRows + 3);
    // The edit made through the list inside the failed transaction is gone; SetUp left row 1's
    // name NULL.
    EXPECT_TRUE(stored(1, "name").isNull());
    // The list edited inside it shows the table again.
    EXPECT_TRUE(list.isNull(0, list.fieldIndex("name")));
    // After the failed commit the list shows the table again, including the rows added above.
    EXPECT_EQ(list.recordCount(), kRows + 3);
}

// ---- which files are taken --------------------------------------------------------

QByteArray digest(const QString &path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    // SHA-256 over the whole file, used to show that a refused open changed no byte.
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

TEST(DatabaseFileTest, AFileWithoutTheTablesIsRefusedUntouchedAndMissingIndexesAreMade)
{
    QTemporaryDir tmp;
    // A zero-byte file and a database with other tables but no t are both refused.
    const QString empty = tmp.path() + "/empty.db";
    {
        QFile f(empty);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    const QString other = tmp.path() + "/other.db";
    db::Connection::createFile(other, "k");
    // A new database file is its owner's alone.
    EXPECT_EQ(QFile::permissions(other) & 0x00ff, 0);
    {
        db::Connection c;
        c.setDatabase(other, "k");
        c.execScript("CREATE TABLE something (x)");
    }
    const QString index = "CREATE INDEX IF NOT EXISTS t_name ON t(name);";
    for (const QString &path : {empty, other}) {
        const QByteArray before = digest(path);
        db::Connection c;
        c.setDatabase(path, "k");
        c.setRequirements({"t"}, index);
        // The open must throw, leave the connection closed and leave the file byte for byte as it
        // was.
        EXPECT_THROW(c.open(), db::DbError) << path.toStdString();
        EXPECT_FALSE(c.isOpen());
        EXPECT_EQ(digest(path), before) << path.toStdString();
    }
    // An older file with the table but without the index gets it.
    {
        db::Connection c;
        c.setDatabase(other, "k");
        // SQLite table names ignore case, so T meets the requirement for t.
        c.execScript("CREATE TABLE T (iid INTEGER PRIMARY KEY, name TEXT)");
    }
    db::Connection c;
    c.setDatabase(other, "k");
    c.setRequirements({"t"}, index);
    c.open();
    db::Query q(&c);
    q.sql().add("select count(*) from sqlite_master where type='index' and name='t_name'");
    q.open();
    // The open with the table present created the missing index.
    EXPECT_EQ(q.field(0).asInteger(), 1);
}

} // namespace
