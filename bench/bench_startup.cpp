// From the start to the main window listed, on a generated database: the
// program's own start (main block objects, show, the login answered through
// the dialog hook, look-up data, the 30-day list, the first paint) beside
// the same statements on a new connection, bare through sqlite3 and run by
// the sqlcipher tool.
#include "BenchSupport.h"

#include "core/Convert.h"

#include <QDate>

using namespace benchsupport;

namespace {

// The login's list of codes and the row of the code typed; then the look-up
// data and the list of the last 30 days.
const char *const kCodes = "select * from userb order by iid ";
const char *const kCode = "select * from userb where yhbh= :yhbh order by iid ";

struct Fixture {
    BenchProgram prog;
    QStringList pragmas; // of the program's connection
    explicit Fixture(int size) : prog(generatedDatabase({size}))
    {
        // The program's first start makes whatever its connection adds to
        // the file, so that all read the same file.
        prog.start();
        pragmas = connectionPragmas(prog.connection());
        prog.stop();
    }
    QDate from() const { return QDate::currentDate().addDays(-30); }
    QDate to() const { return QDate::currentDate(); }
};

void startProgram(benchmark::State &state, int size)
{
    Fixture &f = fixtureFor<Fixture>(size);
    BenchProgram::StartTimes sum;
    int rounds = 0;
    timeRounds(
        state,
        [&] {
            const BenchProgram::StartTimes t = f.prog.start();
            sum.createSeconds += t.createSeconds;
            sum.connectSeconds += t.connectSeconds;
            sum.loginSeconds += t.loginSeconds;
            sum.listSeconds += t.listSeconds;
            sum.paintSeconds += t.paintSeconds;
            ++rounds;
            f.prog.checkMessages();
        },
        [&] { f.prog.stop(); });
    // Where the time goes, per start.
    state.counters["create_ms"] = sum.createSeconds * 1e3 / rounds;
    state.counters["connect_ms"] = sum.connectSeconds * 1e3 / rounds;
    state.counters["login_ms"] = sum.loginSeconds * 1e3 / rounds;
    state.counters["list_ms"] = sum.listSeconds * 1e3 / rounds;
    state.counters["paint_ms"] = sum.paintSeconds * 1e3 / rounds;
    f.prog.stop();
}

void startBare(benchmark::State &state, int size)
{
    Fixture &f = fixtureFor<Fixture>(size);
    long listed = 0;
    timeRounds(state, [&] {
        const BareConnection conn(f.prog.databasePath(), f.pragmas);
        bareSelect(conn.handle(), kCodes);
        bareSelect(conn.handle(), kCode, {Bind::str(":yhbh", QStringLiteral("001"))});
        bareLookupData(conn.handle());
        listed =
            bareSelect(conn.handle(), statements::WaybillList, waybillListBinds(f.from(), f.to()));
    });
    state.counters["rows"] = double(listed);
}

void startCli(benchmark::State &state, int size)
{
    Fixture &f = fixtureFor<Fixture>(size);
    timeCli(state, f.prog.databasePath(),
            QStringList(f.pragmas)
                << withLiterals(kCodes)
                << withLiterals(kCode, {Bind::str(":yhbh", QStringLiteral("001"))})
                << lookupDataStatements()
                << withLiterals(statements::WaybillList, waybillListBinds(f.from(), f.to())),
            false);
}

void registerAll()
{
    for (int n : waybillSizes()) {
        add("Startup", "program", n, startProgram);
        add("Startup", "bare", n, startBare);
        add("Startup", "cli", n, startCli);
    }
}

} // namespace

int main(int argc, char **argv)
{
    registerAll();
    return benchMain(argc, argv);
}
