// Listing 100,000 rows of a 60-column table into the grid (statement, fetch,
// model reset) beside the bare sqlite3 statement stepping over the same rows,
// sorting that list by a text column, and painting one screen of the grid
// after a scroll.
#include "db/Connection.h"
#include "db/DataSource.h"
#include "db/Query.h"
#include "grid/DBGridEh.h"

#include "BenchSupport.h"
#include "support/TestApp.h"

#include <QPixmap>
#include <QScrollBar>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <memory>

namespace {

constexpr int Rows = 100000;
constexpr int TextColumns = 40, IntColumns = 9, FloatColumns = 6, DateColumns = 3,
              BoolColumns = 1; // with iid, 60 columns
const char *const Statement = "select * from t order by iid";

struct Data {
    QTemporaryDir dir;
    db::Connection conn;
    QStringList textFields;
};

quint32 nextRandom(quint32 &s)
{
    s = s * 1664525u + 1013904223u;
    return s >> 8;
}

void fill(Data &d)
{
    QStringList cols = {"iid INTEGER PRIMARY KEY AUTOINCREMENT"};
    QStringList names;
    auto add = [&](const char *prefix, int count, const char *type) {
        for (int i = 0; i < count; ++i) {
            const QString name = QString("%1%2").arg(prefix).arg(i);
            cols << name + " " + type;
            names << name;
            if (QString(type).startsWith("TEXT"))
                d.textFields << name;
        }
    };
    add("s", TextColumns, "TEXT COLLATE NOCASE");
    add("i", IntColumns, "INTEGER");
    add("f", FloatColumns, "DOUBLE");
    add("d", DateColumns, "DATETIME");
    add("b", BoolColumns, "BOOLEAN");
    d.conn.execScript("CREATE TABLE t (" + cols.join(',') + ");");

    QStringList marks;
    for (int i = 1; i <= names.size(); ++i)
        marks << QString("?%1").arg(i);
    const QByteArray ins =
        QString("insert into t(%1) values(%2)").arg(names.join(','), marks.join(',')).toUtf8();
    sqlite3 *db = d.conn.handle();
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(db, ins.constData(), -1, &st, nullptr);
    const char *words[] = {"北京市朝阳区", "上海", "广州天河", "shenzhen", "杭州西湖区文三路",
                           "13800138000", "张三", "李四", "王五", "order-"};
    quint32 seed = 12345;
    for (int r = 0; r < Rows; ++r) {
        int p = 1;
        for (int c = 0; c < TextColumns; ++c) {
            const QByteArray v = QByteArray(words[nextRandom(seed) % 10])
                                 + QByteArray::number(nextRandom(seed) % 100000);
            sqlite3_bind_text(st, p++, v.constData(), v.size(), SQLITE_TRANSIENT);
        }
        for (int c = 0; c < IntColumns; ++c)
            sqlite3_bind_int64(st, p++, nextRandom(seed) % 1000);
        for (int c = 0; c < FloatColumns; ++c)
            sqlite3_bind_double(st, p++, (nextRandom(seed) % 100000) / 100.0);
        for (int c = 0; c < DateColumns; ++c) {
            const QByteArray v = QString("2024-%1-%2 00:00:00")
                                     .arg(1 + nextRandom(seed) % 12, 2, 10, QChar('0'))
                                     .arg(1 + nextRandom(seed) % 28, 2, 10, QChar('0'))
                                     .toUtf8();
            sqlite3_bind_text(st, p++, v.constData(), v.size(), SQLITE_TRANSIENT);
        }
        for (int c = 0; c < BoolColumns; ++c)
            sqlite3_bind_int(st, p++, int(nextRandom(seed) % 2));
        sqlite3_step(st);
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
}

Data &data()
{
    static Data *d = [] {
        auto *out = new Data;
        const QString path = out->dir.path() + "/bench.db";
        db::Connection::createFile(path, "bench");
        out->conn.setDatabase(path, "bench");
        fill(*out);
        return out;
    }();
    return *d;
}

// The list, its data source and a grid on them, as the program has them.
struct Listing {
    Listing() : q(&data().conn), ds(&q)
    {
        grid.setColumns(columns());
        grid.setShowSerialNo(true);
        grid.setDataSource(&ds);
        grid.resize(1200, 700);
        grid.show();
    }
    static QVector<grid::Column> columns()
    {
        QVector<grid::Column> cols;
        db::Query probe(&data().conn);
        probe.sql().add("select * from t where iid = 0");
        probe.open();
        // Twenty shown columns, the rest hidden, as the program's grids.
        for (int c = 0; c < probe.fieldCount(); ++c)
            cols.append({probe.fieldName(c), probe.fieldName(c), 70, c % 3 == 1, false, false});
        return cols;
    }
    void list()
    {
        q.close();
        q.sql().clear();
        q.sql().add(Statement);
        q.open();
    }
    db::Query q;
    db::DataSource ds;
    grid::DBGridEh grid;
};

void BM_BareStatement(benchmark::State &state)
{
    sqlite3 *db = data().conn.handle();
    int64_t rows = 0;
    for (auto _ : state) {
        sqlite3_stmt *st = nullptr;
        sqlite3_prepare_v2(db, Statement, -1, &st, nullptr);
        const int cols = sqlite3_column_count(st);
        while (sqlite3_step(st) == SQLITE_ROW) {
            // Every value read once, as any fetch has to.
            for (int c = 0; c < cols; ++c) {
                switch (sqlite3_column_type(st, c)) {
                case SQLITE_INTEGER:
                    benchmark::DoNotOptimize(sqlite3_column_int64(st, c));
                    break;
                case SQLITE_FLOAT:
                    benchmark::DoNotOptimize(sqlite3_column_double(st, c));
                    break;
                case SQLITE_TEXT:
                    benchmark::DoNotOptimize(sqlite3_column_text(st, c));
                    benchmark::DoNotOptimize(sqlite3_column_bytes(st, c));
                    break;
                default:
                    break;
                }
            }
            ++rows;
        }
        sqlite3_finalize(st);
    }
    state.SetItemsProcessed(rows);
}
BENCHMARK(BM_BareStatement)->Unit(benchmark::kMillisecond);

void BM_GridListing(benchmark::State &state)
{
    Listing l;
    for (auto _ : state) {
        l.list();
        benchmark::DoNotOptimize(l.grid.displayModel()->rowCount());
    }
    state.SetItemsProcessed(state.iterations() * Rows);
    state.counters["rows"] = l.grid.displayModel()->rowCount();
}
BENCHMARK(BM_GridListing)->Unit(benchmark::kMillisecond);

void BM_GridSortByText(benchmark::State &state)
{
    Listing l;
    l.list();
    int column = -1;
    for (const QString &f : data().textFields)
        if ((column = l.grid.shownColumnOf(f)) >= 0)
            break;
    if (column < 0) {
        state.SkipWithError("no text column shown");
        return;
    }
    for (auto _ : state)
        l.grid.sortByTitle(column, false); // each click reverses the last
    state.SetItemsProcessed(state.iterations() * Rows);
}
BENCHMARK(BM_GridSortByText)->Unit(benchmark::kMillisecond);

// One screen of the grid painted after a jump of the scroll bar.
void BM_GridScrollAndPaint(benchmark::State &state)
{
    Listing l;
    l.list();
    QPixmap canvas(l.grid.viewport()->size());
    QScrollBar *bar = l.grid.verticalScrollBar();
    quint32 seed = 7;
    for (auto _ : state) {
        bar->setValue(int(nextRandom(seed) % quint32(bar->maximum() + 1)));
        l.grid.viewport()->render(&canvas);
    }
}
BENCHMARK(BM_GridScrollAndPaint)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) { return benchsupport::benchMain(argc, argv); }
