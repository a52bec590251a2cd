// The data layer alone (the data module's connection and queries, no
// windows) on a generated database, beside a bare sqlite3 loop over the same
// statement on the same connection: the whole list, the list of the last 30
// days, and the next serial, which reads through its index.
#include "BenchSupport.h"

#include "app/DataModule.h"
#include "db/Query.h"

#include <QFile>
#include <QTemporaryDir>

#include <memory>
#include <stdexcept>

using namespace benchsupport;

namespace {

// The statement the bare loop runs for the next serial. It only reads the maximum; the program's
// side adds one to it.
const char *const kMaxSerial = "select max(hbxh) as expr1001  from tb_ddb ";

struct Fixture {
    QTemporaryDir tmp;
    app::Tdbhouse dbh;
    // The generated size, kept to check the serial the program computes.
    int waybills;
    std::unique_ptr<BareConnection> bare;

    explicit Fixture(int size) : waybills(size)
    {
        const QString path = tmp.filePath(QStringLiteral("dzxcb.mdb"));
        if (!QFile::copy(generatedDatabase({size}), path))
            throw std::runtime_error("cannot copy the database");
        dbh.adoacccon.setDatabase(path, databaseKey());
        dbh.adoacccon.open();
        // Registers dbh as the data module that app functions such as NextWaybillSerial read; the
        // destructor clears it again.
        app::setDbhouse(&dbh);
        // Built last, because connectionPragmas reads them from the data module's connection,
        // which has to be open first.
        bare = std::make_unique<BareConnection>(path, connectionPragmas(connection()));
    }
    ~Fixture() { app::setDbhouse(nullptr); }
    sqlite3 *connection() { return dbh.adoacccon.handle(); }
};

// The last `days` days; 750 covers every waybill, as "刷新全部数据" does.
QDate fromDate(int days) { return QDate::currentDate().addDays(-days); }

void listProgram(benchmark::State &state, int size, int days)
{
    Fixture &f = fixtureFor<Fixture>(size);
    db::Query &q = f.dbh.qalldd;
    timeRounds(
        state,
        [&] {
            // Each round sets the statement again and rebinds all four parameters, so every round
            // reopens the query in full.
            app::setSql(q, {QString::fromUtf8(statements::WaybillList)});
            // "%" matches any phone number, so only the dates limit the rows.
            q.paramByName(QStringLiteral("sjh")).setAsString(QStringLiteral("%"));
            q.paramByName(QStringLiteral("dhhm")).setAsString(QStringLiteral("%"));
            // With days = 30 the range starts 30 days before today.
            q.paramByName(QStringLiteral("rq0")).setAsDate(fromDate(days));
            q.paramByName(QStringLiteral("rq1")).setAsDate(QDate::currentDate());
            q.open();
        },
        [&] { touchWaybills(f.connection()); });
    // The row count of the last round.
    state.counters["rows"] = q.recordCount();
}

void listBare(benchmark::State &state, int size, int days)
{
    Fixture &f = fixtureFor<Fixture>(size);
    long rows = 0;
    timeRounds(state, [&] {
        rows = bareSelect(f.bare->handle(), statements::WaybillList,
                          waybillListBinds(fromDate(days), QDate::currentDate()));
    });
    state.counters["rows"] = double(rows);
}

void serialProgram(benchmark::State &state, int size)
{
    Fixture &f = fixtureFor<Fixture>(size);
    qint64 next = 0;
    timeRounds(
        state, [&] { next = app::NextWaybillSerial(); }, [&] { touchWaybills(f.connection()); });
    // A database of size waybills is expected to give size + 1, for example 1001 for 1000. Any
    // other value marks the run as skipped and shows the value.
    if (next != f.waybills + 1)
        skip(state, QStringLiteral("next serial %1").arg(next));
}

void serialBare(benchmark::State &state, int size)
{
    Fixture &f = fixtureFor<Fixture>(size);
    // The result is dropped; only the time is measured.
    timeRounds(state, [&] { bareSelect(f.bare->handle(), kMaxSerial); });
}

void registerAll()
{
    // Six benchmarks for each size: two lists and the serial, each by the program and bare.
    for (int n : waybillSizes()) {
        // clang-format off
        add("DataLayerAll", "program", n, [](benchmark::State &s, int size) { listProgram(s, size, 750); });
        add("DataLayerAll", "bare", n, [](benchmark::State &s, int size) { listBare(s, size, 750); });
        add("DataLayer30Days", "program", n, [](benchmark::State &s, int size) { listProgram(s, size, 30); });
        add("DataLayer30Days", "bare", n, [](benchmark::State &s, int size) { listBare(s, size, 30); });
        // clang-format on
        add("NextSerial", "program", n, serialProgram)->Unit(benchmark::kMicrosecond);
        add("NextSerial", "bare", n, serialBare)->Unit(benchmark::kMicrosecond);
    }
}

} // namespace

int main(int argc, char **argv)
{
    registerAll();
    return benchMain(argc, argv);
}
