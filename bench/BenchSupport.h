#pragma once
// What the benchmarks share: the sizes, the generated databases (made once
// by gendb and kept in a cache folder), the program started on such a
// database, the bare sqlite3 loop that every baseline reads with, the
// sqlcipher command-line tool as a second baseline, and the peak memory
// of an operation.
//
// Names: "<operation>/<variant>/<waybills>", variant "program" for the
// program's own path, "bare" for the same work through a bare sqlite3 loop
// and "cli" for the sqlcipher tool; bench/run pairs them by these names.
#include <QDate>
#include <QString>
#include <QStringList>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace db {
class Connection;
}

namespace app {
class Program;
class TFormmain;
} // namespace app

namespace entry {
class EntryPage;
}

namespace testsupport {
class MsgRecorder;
}

class QPagedPaintDevice;
class QPainter;

namespace report {
struct PreparedReport;
}

namespace benchsupport {

// ---- Sizes and databases ------------------------------------------------

// 10,000 and 100,000 waybills; 1,000,000 too when TESMARK_BENCH_1M=1.
// TESMARK_BENCH_SIZES="10000,100000" names the sizes instead.
std::vector<int> waybillSizes();

// A generated program database: its waybills, its two address books
// (-1: gendb's default for the size), entry dates of the last 730 days.
struct DbSpec {
    int waybills = 10000;
    int books = -1;
};
// The cached file for the spec, made by gendb when missing; cached files
// are named after the generator, the schema, the region rows and today's
// date. The folder is TESMARK_BENCH_DATA or build-dir/bench-data.
QString generatedDatabase(const DbSpec &spec);

// The key of the generated databases (the program's default).
QByteArray databaseKey();

// ---- Memory -----------------------------------------------------------------

// Resident size and its peak (VmRSS, VmHWM) in MB.
double residentMB();
double peakResidentMB();

// The peak of an operation: start() resets the kernel's high-water mark to
// the present resident size; stop() reads it. Keeps the largest values of
// all its rounds: peak is the whole process's, growth is above the
// resident size at start().
class MemoryProbe {
public:
    void start();
    void stop();
    double peakMB = 0;
    double growthMB = 0;

private:
    double m_before = 0;
};

// Puts peak_MB and grow_MB next to the time.
void reportMemory(benchmark::State &state, const MemoryProbe &probe);

// ---- The program's statements -------------------------------------------------

// As its handlers build them (lines joined by "\n"), for the baselines.
namespace statements {
// The general page's list, and "刷新全部数据" with both dates filled.
inline constexpr const char *WaybillList =
    "select * from tb_ddb where (sjh like :sjh or dhhm like :dhhm ) \n"
    " and sjcjrq>= :rq0 \n"
    " and sjcjrq<= :rq1 \n"
    " order by iid ";
// The same list as the engine streams it in key order: the entry date kept
// out of its index (the plan for a range that covers most of the table).
inline constexpr const char *WaybillListInKeyOrder =
    "select * from tb_ddb where (sjh like :sjh or dhhm like :dhhm ) \n"
    " and +sjcjrq>= :rq0 \n"
    " and +sjcjrq<= :rq1 \n"
    " order by iid ";
// The look-up data of the start and of each page change by tab: the
// province list, twice (sender and recipient side). The two books behind
// the name boxes are read by their first drop-down.
inline constexpr const char *SenderBook = "select * from tb_fhrxxb order by iid ";
inline constexpr const char *RecipientBook = "select * from tb_shrxxb order by iid ";
inline constexpr const char *Provinces = "select * from tb_csmcb where  bz like :bz  order by iid ";
} // namespace statements

// ---- The bare loop ----------------------------------------------------------

// A value bound by name: text (dates as the data layer writes them) or a
// whole number.
struct Bind {
    const char *name; // ":sjh"
    QByteArray text;
    qint64 number = 0;
    bool isNumber = false;
    static Bind str(const char *name, const QString &v) { return {name, v.toUtf8()}; }
    static Bind date(const char *name, const QDate &d);
    static Bind integer(const char *name, qint64 v) { return {name, {}, v, true}; }
};

// Prepares sql, binds the values, steps through every row reading every
// column by its type (integer, float, text with its length, blob), and
// returns the number of rows. Throws on any error.
long bareSelect(sqlite3 *db, const char *sql, const std::vector<Bind> &binds = {});
// The values of the waybill list: any telephone, entry dates from..to.
std::vector<Bind> waybillListBinds(const QDate &from, const QDate &to);
// The look-up data read bare (twice statements::Provinces).
void bareLookupData(sqlite3 *db);
// The same for the sqlcipher tool.
QStringList lookupDataStatements();
// The reading part alone, on a prepared and bound statement.
long readAllRows(sqlite3_stmt *st);
// Runs statements without results, failing loudly.
void bareExec(sqlite3 *db, const char *sql);

// The settings of a connection that change how fast it reads (page cache,
// temporary store, memory map), as statements that give another connection
// the same: a baseline reads with the program's settings.
QStringList connectionPragmas(sqlite3 *db);
void applyPragmas(sqlite3 *db, const QStringList &pragmas);

// A connection as a best-form loop opens it: the file with its key checked
// by a first read, no locking between threads (one thread uses it), and the
// given read settings. Closed with the object.
class BareConnection {
public:
    BareConnection(const QString &path, const QStringList &pragmas, int extraOpenFlags = 0);
    ~BareConnection();
    BareConnection(const BareConnection &) = delete;
    BareConnection &operator=(const BareConnection &) = delete;
    sqlite3 *handle() const { return m_db; }

private:
    sqlite3 *m_db = nullptr;
};

// Rewrites one waybill with its own values through the connection, so that
// the next read of the table is a fresh one (a data layer may keep a result
// while nothing has changed).
void touchWaybills(sqlite3 *db);

// ---- The sqlcipher tool -----------------------------------------------------

struct ChildRun {
    bool ok = false;
    double seconds = 0;
    double maxResidentMB = 0;
    QString error;
};

// True when the sqlcipher command is on PATH.
bool haveSqlcipherCli();
// Runs `sqlcipher -batch db` with the key and then the statements on its
// standard input (a line starting with "." is a dot command of the tool,
// such as ".mode csv"), the output thrown away; time and peak resident
// size of the child.
ChildRun runSqlcipher(const QString &db, const QStringList &statements);
// Runs a program with arguments; its output thrown away.
ChildRun runChild(const QString &program, const QStringList &args, const QString &stdinFile = {});

// The statement with its values written in as literals (the tool has no
// parameters).
QString withLiterals(const char *sql, const std::vector<Bind> &binds = {});

// ---- Timing -------------------------------------------------------------------

// One untimed round that warms the caches, then the benchmark's rounds:
// before() untimed, op() timed, the memory probe around op() in every round
// (the first included). Reports peak_MB and grow_MB.
void timeRounds(benchmark::State &state, const std::function<void()> &op,
                const std::function<void()> &before = {});

// The sqlcipher tool running the statements in each round: the time of the
// child, less the time it takes to open the file with its key when
// subtractOpen is set (the program's connection is open already); its
// peak resident size as peak_MB. Skips when the tool is missing.
// before() runs untimed ahead of each round.
void timeCli(benchmark::State &state, const QString &db, const QStringList &statements,
             bool subtractOpen, const std::function<void()> &before = {});

// ---- The program ------------------------------------------------------------

// A program folder holding a copy of a database; the program started on it
// as the program starts (main block, show, login through the dialog hook
// as operator "001"), its window active. Message boxes are recorded and
// answered Yes/OK.
class BenchProgram {
public:
    explicit BenchProgram(const QString &database);
    ~BenchProgram();

    // The start: Program::start() and show() with the login answered, then
    // one turn of the event loop (the window painted). Throws when the
    // login did not succeed.
    struct StartTimes {
        double createSeconds = 0;  // settings, windows, data module, pages
        double connectSeconds = 0; // show until the login dialog
        double loginSeconds = 0;   // the login dialog's work
        double listSeconds = 0;    // status, look-up data, list, grid
        double paintSeconds = 0;   // the first turn of the event loop
        double total() const
        {
            return createSeconds + connectSeconds + loginSeconds + listSeconds + paintSeconds;
        }
    };
    StartTimes start();
    void stop();
    bool running() const { return m_program != nullptr; }

    app::Program &program() const { return *m_program; }
    app::TFormmain *mainWindow() const;
    entry::EntryPage *entryPage() const;
    QString folder() const;
    QString databasePath() const;
    // The program's own connection.
    sqlite3 *connection() const;
    // A bare connection of the baselines on the same file, with the read
    // settings of the program's connection (the program must have been
    // started once, so that the file holds what its connection adds).
    sqlite3 *bare();
    testsupport::MsgRecorder &messages() { return *m_msgs; }
    // Throws when a message box other than the expected ones was shown
    // since the last check (a handler's error shows as one).
    void checkMessages(const QStringList &expected = {});

private:
    struct Folder;
    std::unique_ptr<Folder> m_folder;
    std::unique_ptr<testsupport::MsgRecorder> m_msgs;
    std::unique_ptr<app::Program> m_program;
    std::unique_ptr<BareConnection> m_bare;
};

// ---- The drawing floor -------------------------------------------------------

// The prepared pages drawn as the best plain renderer would: fonts and
// boxes made once per print, then per page the lines and frames and each
// text by drawText with the template's alignment and wrap flags (QPainter
// clips what does not fit). dpmm: the device's dots per millimetre.
void drawPagesPlainly(const report::PreparedReport &prepared, QPagedPaintDevice &device,
                      QPainter &p, double dpmm);

// ---- Registration -----------------------------------------------------------

// Things to drop before the application object goes (fixtures).
void atExit(std::function<void()> f);

// One object per size, alive until another size is asked for (or the end),
// so that a program of one size never overlaps one of another.
template <typename T>
T &fixtureFor(int size)
{
    static std::unique_ptr<T> fixture;
    static int fixtureSize = -1;
    if (!fixture || fixtureSize != size) {
        if (!fixture)
            atExit([] { fixture.reset(); });
        fixture.reset();
        fixture = std::make_unique<T>(size);
        fixtureSize = size;
    }
    return *fixture;
}

// Registers name "<op>/<variant>/<size>" for each size, with the time in
// milliseconds.
using SizedBenchmark = std::function<void(benchmark::State &, int size)>;
benchmark::internal::Benchmark *add(const std::string &op, const std::string &variant, int size,
                                    SizedBenchmark fn);

// main() of a benchmark program that needs Qt's widgets: an offscreen
// application set up like the program's own, then the registered
// benchmarks; the fixtures go, then atEnd runs, while the application
// still exists.
int benchMain(int argc, char **argv, const std::function<void()> &atEnd = {});

// ---- A table filled by one statement ----------------------------------------

struct WaybillFill {
    int rows = 100000;
    int days = 730;   // entry dates spread over this many days up to today
    int senders = 50; // mcdp "寄件人0" .. "寄件人<senders-1>"
    bool ticked = false;
};

// Inserts plain waybills in one statement (serials 1..rows), for
// benchmarks that need rows of a known shape rather than realistic ones.
void fillWaybills(db::Connection &conn, const WaybillFill &f);

// Fails the benchmark with a message (and keeps the process going).
void skip(benchmark::State &state, const QString &why);

} // namespace benchsupport
