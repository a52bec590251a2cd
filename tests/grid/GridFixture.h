/*
 * Builds a fresh table t in a scratch database, the query q over it, the data source ds that joins
 * q to the grid, and the grid itself. Helpers fill the table, open q, read stored values back
 * through separate queries, and drive the grid with clicks and keys. scratch is declared first so
 * the connection exists before q, ds and grid are built from it. SetUp gives the grid its columns
 * and data source before showing it. Tests call insert and then openList before they read shown().
 */
#pragma once
// A small table in a fresh database, a list over it and a grid on the list.
#include "db/Connection.h"
#include "db/DataSource.h"
#include "db/Query.h"
#include "grid/DBGridEh.h"

#include <QHeaderView>
#include <QTemporaryDir>
#include <QTest>

#include "support/ScratchDatabase.h"
#include "support/TestApp.h"

#include <gtest/gtest.h>

namespace gridtest {

// One row for insert; memo is derived from name, and the other columns take their schema defaults.
struct Row {
    QString name, city;
    bool sfdy = false;
};

class GridTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        grid.setObjectName("grid");
        grid.setColumns(columns());
        // Turns on the one-based row numbers in the vertical header.
        grid.setShowSerialNo(true);
        grid.setDataSource(&ds);
        grid.resize(800, 420);
        grid.show();
    }

    static QVector<grid::Column> columns()
    {
        // Each entry gives field, title, width and three flags. The comments mark the fifth flag
        // as read-only and the sixth as an integer check box. memo and iid, whose fourth flag is
        // false, fall outside the six shown positions listed below.
        return {
            {"sfxz", "选中", 40, true, false, false},  {"name", "名称", 120, true, false, false},
            {"city", "城市", 80, true, true, false}, // read-only
            {"n", "数量", 60, true, false, false},     {"sfdy", "打印否", 50, true, false, false},
            {"k", "标记", 40, true, false, true}, // an integer shown as a check box
            {"memo", "备注", 80, false, false, false}, {"iid", "iid", 40, false, false, false},
        };
    }
    // Shown positions of the columns above.
    enum { Sfxz, Name, City, N, Sfdy, K, ShownCount };

    // Builds one query per row. sfxz, n and k are left to their schema defaults of 0.
    void insert(const QList<Row> &rows)
    {
        for (const Row &r : rows) {
            db::Query ins(&conn);
            ins.sql().add("insert into t(name,city,sfdy,memo) values(:name,:city,:sfdy,:memo)");
            ins.paramByName("name") = r.name;
            ins.paramByName("city") = r.city;
            ins.paramByName("sfdy") = r.sfdy;
            ins.paramByName("memo") = "备注" + r.name;
            ins.execSQL();
        }
    }
    void insertNumbered(int count)
    {
        QList<Row> rows;
        for (int i = 0; i < count; ++i)
            rows << Row{QString("r%1").arg(i, 3, 10, QChar('0')), "城"};
        insert(rows);
    }
    // Replaces the statement wholesale. The default orders by iid, so row indexes follow insert
    // order.
    void openList(const QString &statement = "select * from t order by iid")
    {
        q.close();
        q.sql().clear();
        q.sql().add(statement);
        q.open();
    }
    // A column of the table as stored now.
    QVariant stored(qint64 iid, const QString &field)
    {
        db::Query r(&conn);
        r.sql().add("select " + field + " from t where iid= :iid");
        r.paramByName("iid") = iid;
        r.open();
        return r.isEmpty() ? QVariant() : r.field(0).value();
    }
    int storedCount()
    {
        db::Query r(&conn);
        r.sql().add("select count(*) from t");
        r.open();
        return int(r.field(0).asInteger());
    }
    QAbstractItemModel &shown() { return *grid.displayModel(); }
    QString text(int row, int column) { return shown().index(row, column).data().toString(); }
    QStringList columnTexts(int column)
    {
        QStringList out;
        for (int r = 0; r < shown().rowCount(); ++r)
            out << text(r, column);
        return out;
    }
    // Reads the iid through the grid's hidden column, so it works even though iid has no shown
    // position.
    qint64 iidAt(int row) { return grid.value(row, "iid").toLongLong(); }
    QPoint cellCentre(int row, int column)
    {
        return grid.visualRect(shown().index(row, column)).center();
    }
    // Scrolls first so that the cell's centre lies inside the viewport when the click lands.
    void clickCell(int row, int column, Qt::MouseButton b = Qt::LeftButton)
    {
        grid.scrollTo(shown().index(row, column));
        QTest::mouseClick(grid.viewport(), b, {}, cellCentre(row, column));
    }
    // Clicks the middle of the title section in header-viewport coordinates; mods carries Ctrl for
    // sorting on several columns.
    void clickTitle(int column, Qt::KeyboardModifiers mods = {})
    {
        QHeaderView *h = grid.horizontalHeader();
        const QPoint at(h->sectionViewportPosition(column) + h->sectionSize(column) / 2,
                        h->height() / 2);
        QTest::mouseClick(h->viewport(), Qt::LeftButton, mods, at);
    }
    void setCurrent(int row, int column) { grid.setCurrentIndex(shown().index(row, column)); }

    // sfdy and sfxz are NOT NULL with a default of 0, and n and k default to 0, so appended rows
    // start with those values.
    testsupport::ScratchDatabase scratch{
        "CREATE TABLE t (iid INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT COLLATE NOCASE,"
        " city TEXT COLLATE NOCASE, n INTEGER DEFAULT 0, sfdy BOOLEAN NOT NULL DEFAULT 0,"
        " sfxz BOOLEAN NOT NULL DEFAULT 0, k INTEGER DEFAULT 0, memo TEXT);"};
    db::Connection &conn = scratch.conn;
    db::Query q{&conn};
    db::DataSource ds{&q};
    grid::DBGridEh grid;
};

} // namespace gridtest
