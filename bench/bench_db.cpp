// The data layer against a bare sqlite3 loop over the same statement, on a
// table of 100,000 waybills; and the next serial, which needs its index.
#include "BenchSupport.h"

#include "app/dbware.h"
#include "db/Connection.h"
#include "db/Query.h"

#include <QDate>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

namespace {

const int kRows = 100000;

struct Fixture {
    QTemporaryDir tmp;
    QString path;
    app::Tdbhouse dbh;

    Fixture()
    {
        path = tmp.path() + "/bench.mdb";
        db::Connection::createFile(path, "k");
        dbh.adoacccon.setDatabase(path, "k");
        QFile schema(QStringLiteral(TESMARK_SOURCE_DIR "/data/schema.sql"));
        schema.open(QIODevice::ReadOnly);
        dbh.adoacccon.execScript(QString::fromUtf8(schema.readAll()));
        // Spread over two years, so 30 days hold about 4%.
        benchsupport::fillWaybills(dbh.adoacccon, {kRows, 730, 50, false});
        app::setDbhouse(&dbh);
    }
};

Fixture &fixture()
{
    static Fixture f;
    return f;
}

const char *kList = "select * from tb_ddb where (sjh like :sjh or dhhm like :dhhm ) "
                    "\n and sjcjrq>= :rq0 \n and sjcjrq<= :rq1 \n order by iid ";

void setListParams(db::Query &q, int days)
{
    q.paramByName("sjh") = QStringLiteral("%");
    q.paramByName("dhhm") = QStringLiteral("%");
    q.paramByName("rq0") = QDate::currentDate().addDays(-days);
    q.paramByName("rq1") = QDate::currentDate();
}

void DataLayerList(benchmark::State &state)
{
    Fixture &f = fixture();
    db::Query &q = f.dbh.qalldd;
    const int days = int(state.range(0));
    for (auto _ : state) {
        app::setSql(q, {QString::fromLatin1(kList)});
        setListParams(q, days);
        q.open();
        benchmark::DoNotOptimize(q.recordCount());
    }
    state.counters["rows"] = q.recordCount();
}

// The floor: prepare, bind, step and read every column of every row.
void BareSqliteList(benchmark::State &state)
{
    Fixture &f = fixture();
    sqlite3 *db = f.dbh.adoacccon.handle();
    const int days = int(state.range(0));
    const QByteArray lo = (QDate::currentDate().addDays(-days).toString("yyyy-MM-dd") + " 00:00:00").toUtf8();
    const QByteArray hi = (QDate::currentDate().toString("yyyy-MM-dd") + " 00:00:00").toUtf8();
    long rows = 0;
    for (auto _ : state) {
        sqlite3_stmt *st = nullptr;
        sqlite3_prepare_v2(db, kList, -1, &st, nullptr);
        sqlite3_bind_text(st, 1, "%", 1, SQLITE_STATIC);
        sqlite3_bind_text(st, 2, "%", 1, SQLITE_STATIC);
        sqlite3_bind_text(st, 3, lo.constData(), lo.size(), SQLITE_STATIC);
        sqlite3_bind_text(st, 4, hi.constData(), hi.size(), SQLITE_STATIC);
        rows = 0;
        const int cols = sqlite3_column_count(st);
        while (sqlite3_step(st) == SQLITE_ROW) {
            for (int c = 0; c < cols; ++c) {
                if (sqlite3_column_type(st, c) == SQLITE_TEXT)
                    benchmark::DoNotOptimize(sqlite3_column_text(st, c));
                else
                    benchmark::DoNotOptimize(sqlite3_column_int64(st, c));
            }
            ++rows;
        }
        sqlite3_finalize(st);
    }
    state.counters["rows"] = double(rows);
}

void NextSerial(benchmark::State &state)
{
    fixture();
    for (auto _ : state)
        benchmark::DoNotOptimize(app::NextWaybillSerial());
}

} // namespace

BENCHMARK(DataLayerList)->Arg(30)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BareSqliteList)->Arg(30)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(NextSerial)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
