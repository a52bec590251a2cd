/*
 * Supports benchmark programs that compare the program's own work with bare sqlite3 reads and with
 * the sqlcipher command-line tool, on databases that an external generator makes and caches per
 * size. generatedDatabase yields a cached file, BenchProgram starts the program on a copy of it,
 * and bare() opens a second connection on that copy with the program's read settings. timeRounds
 * and timeCli report manual per-round times plus memory counters to benchmark::State, with
 * MemoryProbe reading /proc. add registers named benchmarks that turn thrown errors into skips.
 * benchMain runs them, then drains the atExit list in reverse order while the Qt application still
 * exists.
 */
#include "BenchSupport.h"

#include "GenDb.h"

#include "support/Hooks.h"
#include "support/ProgramFolder.h"
#include "support/TestApp.h"

#include "app/DataModule.h"
#include "app/ProgramMain.h"
#include "app/TFormmain.h"
#include "core/AppConfig.h"
#include "core/Convert.h"
#include "db/Connection.h"
#include "db/Query.h"
#include "entry/EntryPage.h"
#include "print/Wiring.h"
#include "reportmodel/PreparedReport.h"
#include "reportmodel/ReportRender.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QLockFile>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryFile>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// Handed to posix_spawnp so that the child inherits this process's environment.
extern char **environ;

namespace benchsupport {

namespace {

// Every error path in this file throws; add() catches std::exception and turns it into
// SkipWithError, so a failure ends one benchmark, not the run.
[[noreturn]] void fail(const QString &what) { throw std::runtime_error(what.toStdString()); }

// A function-local static, built on first use whatever the static initialisation order; benchMain
// runs its entries last-registered first, then clears it.
std::vector<std::function<void()>> &exitList()
{
    static std::vector<std::function<void()>> list;
    return list;
}

// SHA-1 of the whole file; an unreadable file throws, so generatedDatabase stops before naming a
// cache file.
QByteArray fileHash(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        fail(QStringLiteral("cannot read ") + path);
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha1);
}

// A line "Name:   123 kB" of /proc/self/status, in MB.
double statusMB(const char *name)
{
    // Returns 0 when the file cannot be opened or the line is missing, so memory counters read 0
    // where /proc is absent.
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray key = QByteArray(name) + ':';
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
}

} // namespace

// ---- Sizes and databases ------------------------------------------------------

std::vector<int> waybillSizes()
{
    // When set, this list replaces the defaults entirely; parts that are zero, negative or not
    // numbers are dropped, so "10000, x,0,500" gives {10000, 500}, and a list with no valid part
    // gives no sizes.
    const QString named = qEnvironmentVariable("TESMARK_BENCH_SIZES");
    std::vector<int> sizes;
    if (!named.isEmpty()) {
        for (const QString &part : named.split(QLatin1Char(','), Qt::SkipEmptyParts))
            if (const int n = part.trimmed().toInt(); n > 0)
                sizes.push_back(n);
        return sizes;
    }
    sizes = {10000, 100000};
    // Only the exact value "1" adds the million-row size.
    if (qEnvironmentVariable("TESMARK_BENCH_1M") == QLatin1String("1"))
        sizes.push_back(1000000);
    return sizes;
}

QByteArray databaseKey() { return core::defaultDatabaseKey(); }

QString generatedDatabase(const DbSpec &spec)
{
    // A negative books count takes the generator's default for this waybill count.
    const int books = spec.books >= 0 ? spec.books : gendb::defaultBookRows(spec.waybills);
    const QDate today = QDate::currentDate();
    const QString source = QStringLiteral(TESMARK_SOURCE_DIR);
    // The hash covers the generator's format version and both source files, so a change in any of
    // them gives a new file name and a fresh database.
    QCryptographicHash h(QCryptographicHash::Sha1);
    h.addData(QByteArray::number(gendb::FormatVersion));
    h.addData(fileHash(source + QStringLiteral("/data/schema.sql")));
    h.addData(fileHash(source + QStringLiteral("/data/regions.tsv")));
    // Gives names like "w10000-b500-<yyyyMMdd>-<10 hex digits>.mdb"; the stem fixes the size, and
    // the rest changes with the day and the inputs.
    const QString stem = QStringLiteral("w%1-b%2-").arg(spec.waybills).arg(books);
    const QString name = stem + today.toString(QStringLiteral("yyyyMMdd")) + QLatin1Char('-')
                         + QString::fromLatin1(h.result().toHex().left(10))
                         + QStringLiteral(".mdb");
    QString dir = qEnvironmentVariable("TESMARK_BENCH_DATA");
    if (dir.isEmpty())
        dir = QStringLiteral(TESMARK_BENCH_DATA_DIR);
    QDir().mkpath(dir);
    const QString path = QDir(dir).filePath(name);
    // Fast path without taking the lock.
    if (QFileInfo::exists(path))
        return path;
    // Another benchmark program may be making it right now.
    QLockFile lock(QDir(dir).filePath(QStringLiteral("gendb.lock")));
    lock.setStaleLockTime(0);
    if (!lock.lock())
        fail(QStringLiteral("cannot lock ") + dir);
    // Checked again under the lock: a process that held it while this one waited may have made the
    // file.
    if (QFileInfo::exists(path))
        return path;
    // Files of an older schema or day are of no more use.
    for (const QString &old : QDir(dir).entryList({stem + QStringLiteral("*.mdb")}, QDir::Files))
        QFile::remove(QDir(dir).filePath(old));
    std::fprintf(stderr, "making %s ...\n", qPrintable(path));
    QProcess gen;
    // The generator's output goes straight to this process's stdout and stderr.
    gen.setProcessChannelMode(QProcess::ForwardedChannels);
    gen.start(QStringLiteral(TESMARK_GENDB),
              {QStringLiteral("--out"), path, QStringLiteral("--waybills"),
               QString::number(spec.waybills), QStringLiteral("--senders"), QString::number(books),
               QStringLiteral("--recipients"), QString::number(books), QStringLiteral("--today"),
               today.toString(QStringLiteral("yyyy-MM-dd"))});
    // No timeout; a crash or a non-zero exit code throws. The lock file is released when `lock`
    // goes out of scope at return.
    if (!gen.waitForFinished(-1) || gen.exitStatus() != QProcess::NormalExit || gen.exitCode() != 0)
        fail(QStringLiteral("gendb failed for ") + path);
    return path;
}

// ---- Memory -------------------------------------------------------------------

double residentMB() { return statusMB("VmRSS"); }
double peakResidentMB() { return statusMB("VmHWM"); }

void MemoryProbe::start()
{
    // "5" resets the peak resident size to the present one (Linux 4.0+).
    if (FILE *f = std::fopen("/proc/self/clear_refs", "w")) {
        std::fputs("5", f);
        std::fclose(f);
    }
    // Read after the reset, so growth is measured from the resident size at the start of this
    // round.
    m_before = residentMB();
}

void MemoryProbe::stop()
{
    const double peak = peakResidentMB();
    // The probe is never reset, so across rounds both values keep the worst round seen.
    peakMB = std::max(peakMB, peak);
    growthMB = std::max(growthMB, peak - m_before);
}

void reportMemory(benchmark::State &state, const MemoryProbe &probe)
{
    state.counters["peak_MB"] = probe.peakMB;
    state.counters["grow_MB"] = probe.growthMB;
}

// ---- The bare loop --------------------------------------------------------------

Bind Bind::date(const char *name, const QDate &d) { return {name, core::dbDateText(d).toUtf8()}; }

long readAllRows(sqlite3_stmt *st)
{
    // Each column is fetched by its stored type, so the cost includes producing the value;
    // DoNotOptimize keeps the compiler from dropping the reads. NULL columns fetch nothing.
    const int cols = sqlite3_column_count(st);
    long rows = 0;
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        for (int c = 0; c < cols; ++c) {
            switch (sqlite3_column_type(st, c)) {
            case SQLITE_INTEGER: benchmark::DoNotOptimize(sqlite3_column_int64(st, c)); break;
            case SQLITE_FLOAT: benchmark::DoNotOptimize(sqlite3_column_double(st, c)); break;
            case SQLITE_TEXT:
                benchmark::DoNotOptimize(sqlite3_column_text(st, c));
                benchmark::DoNotOptimize(sqlite3_column_bytes(st, c));
                break;
            case SQLITE_BLOB:
                benchmark::DoNotOptimize(sqlite3_column_blob(st, c));
                benchmark::DoNotOptimize(sqlite3_column_bytes(st, c));
                break;
            default: break;
            }
        }
        ++rows;
    }
    // Any end other than SQLITE_DONE throws with the connection's message; the statement is left
    // for the caller to finalize, as bareSelect's catch does.
    if (rc != SQLITE_DONE)
        fail(QString::fromUtf8(sqlite3_errmsg(sqlite3_db_handle(st))));
    return rows;
}

long bareSelect(sqlite3 *db, const char *sql, const std::vector<Bind> &binds)
{
    sqlite3_stmt *st = nullptr;
    // On failure st stays null, so there is nothing to finalize.
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK)
        fail(QString::fromUtf8(sqlite3_errmsg(db)));
    for (const Bind &b : binds) {
        // Names carry their leading colon, as in ":sjh"; index 0 means the statement has no such
        // parameter, which throws after finalizing.
        const int i = sqlite3_bind_parameter_index(st, b.name);
        if (i == 0) {
            sqlite3_finalize(st);
            fail(QStringLiteral("no parameter ") + QLatin1String(b.name));
        }
        if (b.isNumber)
            sqlite3_bind_int64(st, i, b.number);
        else
            sqlite3_bind_text(st, i, b.text.constData(), int(b.text.size()), SQLITE_STATIC);
    }
    // The statement is finalized on both the normal and the throwing path.
    try {
        const long rows = readAllRows(st);
        sqlite3_finalize(st);
        return rows;
    } catch (...) {
        sqlite3_finalize(st);
        throw;
    }
}

std::vector<Bind> waybillListBinds(const QDate &from, const QDate &to)
{
    // "%" as a LIKE pattern matches any value of both telephone columns, and the two dates bound
    // the entry date inclusively.
    return {Bind::str(":sjh", QStringLiteral("%")), Bind::str(":dhhm", QStringLiteral("%")),
            Bind::date(":rq0", from), Bind::date(":rq1", to)};
}

namespace {
const std::vector<Bind> &provinceBinds()
{
    // Built once; the LIKE pattern "%0" selects rows whose bz ends in "0".
    static const std::vector<Bind> b = {Bind::str(":bz", QStringLiteral("%0"))};
    return b;
}
} // namespace

void bareLookupData(sqlite3 *db)
{
    for (int i = 0; i < 2; ++i)
        bareSelect(db, statements::Provinces, provinceBinds());
}

QStringList lookupDataStatements()
{
    // The same statement with its value inlined, listed twice to match bareLookupData's two reads.
    const QString provinces = withLiterals(statements::Provinces, provinceBinds());
    return {provinces, provinces};
}

void bareExec(sqlite3 *db, const char *sql)
{
    char *err = nullptr;
    // The message is copied before sqlite3_free releases err; when err is null, the connection's
    // last message is used.
    if (sqlite3_exec(db, sql, nullptr, nullptr, &err) != SQLITE_OK) {
        const QString why = QString::fromUtf8(err ? err : sqlite3_errmsg(db));
        sqlite3_free(err);
        fail(why);
    }
}

QStringList connectionPragmas(sqlite3 *db)
{
    QStringList out;
    for (const char *name : {"cache_size", "temp_store", "mmap_size", "cache_spill"}) {
        sqlite3_stmt *st = nullptr;
        const QByteArray sql = QByteArray("PRAGMA ") + name;
        if (sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr) == SQLITE_OK
            && sqlite3_step(st) == SQLITE_ROW)
            out << QStringLiteral("PRAGMA %1 = %2")
                       .arg(QLatin1String(name))
                       .arg(sqlite3_column_int64(st, 0));
        sqlite3_finalize(st);
    }
    return out;
}

void applyPragmas(sqlite3 *db, const QStringList &pragmas)
{
    for (const QString &p : pragmas)
        bareExec(db, p.toUtf8().constData());
}

BareConnection::BareConnection(const QString &path, const QStringList &pragmas, int extraOpenFlags)
{
    // NOMUTEX drops SQLite's per-connection locking, so the handle must stay on one thread;
    // callers may add flags.
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | extraOpenFlags;
    // sqlite3_open_v2 may give a handle even on failure, and a throwing constructor runs no
    // destructor, so the handle is closed here.
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &m_db, flags, nullptr) != SQLITE_OK) {
        const QString why = QString::fromUtf8(sqlite3_errmsg(m_db));
        sqlite3_close(m_db);
        fail(QStringLiteral("cannot open %1: %2").arg(path, why));
    }
    const QByteArray key = databaseKey();
    try {
        if (sqlite3_key(m_db, key.constData(), int(key.size())) != SQLITE_OK)
            fail(QStringLiteral("cannot key ") + path);
        bareExec(m_db, "SELECT count(*) FROM sqlite_master");
        applyPragmas(m_db, pragmas);
    } catch (...) {
        sqlite3_close(m_db);
        throw;
    }
}

BareConnection::~BareConnection() { sqlite3_close(m_db); }

void touchWaybills(sqlite3 *db)
{
    // Writes one row back with its own value (the one with the largest iid), so the file counts as
    // changed; on an empty table the subquery is NULL and no row is written.
    bareExec(db, "update tb_ddb set sfxz = sfxz where iid = (select max(iid) from tb_ddb)");
}

// ---- Child processes ---------------------------------------------------------------

bool haveSqlcipherCli()
{
    return !QStandardPaths::findExecutable(QStringLiteral("sqlcipher")).isEmpty();
}

ChildRun runChild(const QString &program, const QStringList &args, const QString &stdinFile)
{
    ChildRun out;
    // errors receives the child's stderr, and peak receives the time tool's output through -o.
    QTemporaryFile errors, peak;
    if (!errors.open() || !peak.open()) {
        out.error = QStringLiteral("no temporary file");
        return out;
    }
    // A child started from this process counts this process's resident
    // size as its own peak (the kernel takes the peak of the memory it
    // leaves at exec), so GNU time, small itself, measures the peak.
    static const QString timeTool = QFileInfo::exists(QStringLiteral("/usr/bin/time"))
                                        ? QStringLiteral("/usr/bin/time")
                                        : QString();
    // Every argument's bytes are stored before argv takes pointers into them, so no later
    // push_back can move what argv points at. With the time tool, the command is `/usr/bin/time -f
    // %M -o <peak> program args...`.
    std::vector<QByteArray> storage;
    if (!timeTool.isEmpty())
        for (const QString &a : {timeTool, QStringLiteral("-f"), QStringLiteral("%M"),
                                 QStringLiteral("-o"), peak.fileName()})
            storage.push_back(QFile::encodeName(a));
    storage.push_back(QFile::encodeName(program));
    for (const QString &a : args)
        storage.push_back(a.toUtf8());
    std::vector<char *> argv;
    for (QByteArray &a : storage)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // stdin comes from the given file or /dev/null; stdout is discarded, and fd 2 is duplicated
    // from the errors file.
    const QByteArray in =
        stdinFile.isEmpty() ? QByteArray("/dev/null") : QFile::encodeName(stdinFile);
    posix_spawn_file_actions_addopen(&actions, 0, in.constData(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, errors.handle(), 2);
    const auto t0 = std::chrono::steady_clock::now();
    pid_t pid = 0;
    // posix_spawnp searches PATH for argv[0] and returns an error number instead of setting errno.
    const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        out.error = QStringLiteral("cannot start %1: %2")
                        .arg(program, QString::fromLocal8Bit(strerror(rc)));
        return out;
    }
    int status = 0;
    // Retries only when the wait is interrupted by a signal.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    // The time spans spawn to reap, so it includes the time tool and process start-up.
    out.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    // In kB; the last line, after any note of a failure.
    const QList<QByteArray> lines = peak.readAll().trimmed().split('\n');
    // GNU time writes kB on the last line, so "51200" gives 50 MB. An empty file splits into one
    // empty line, which gives 0.
    out.maxResidentMB = timeTool.isEmpty() ? 0 : lines.last().trimmed().toDouble() / 1024.0;
    // The status is that of the first program in argv, which is the time tool when it is present.
    out.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (!out.ok) {
        // The child's writes through the shared descriptor moved the file offset, so it is rewound
        // before the read.
        errors.seek(0);
        out.error =
            QStringLiteral("%1 failed: %2").arg(program, QString::fromLocal8Bit(errors.readAll()));
    }
    return out;
}

ChildRun runSqlcipher(const QString &db, const QStringList &statements)
{
    QTemporaryFile script;
    if (!script.open())
        return {false, 0, 0, QStringLiteral("no temporary file")};
    QByteArray text = "PRAGMA key='" + databaseKey() + "';\n";
    // A dot command of the tool ends at its line's end, a statement at ";".
    for (const QString &s : statements)
        text += s.toUtf8() + (s.startsWith(QLatin1Char('.')) ? "\n" : ";\n");
    // The flush matters because the child opens the script by name and must see all of it.
    if (script.write(text) != text.size() || !script.flush())
        return {false, 0, 0, QStringLiteral("cannot write the script")};
    // -bail makes the tool stop at the first error and exit non-zero, so a failing statement gives
    // ok == false.
    return runChild(QStringLiteral("sqlcipher"),
                    {QStringLiteral("-batch"), QStringLiteral("-bail"), db}, script.fileName());
}

QString withLiterals(const char *sql, const std::vector<Bind> &binds)
{
    QString text = QString::fromUtf8(sql);
    for (const Bind &b : binds) {
        // Text is quoted with inner quotes doubled, so O'Brien becomes 'O''Brien'; numbers go in
        // bare. Every occurrence of the name is replaced.
        QString literal = b.isNumber ? QString::number(b.number) : QString::fromUtf8(b.text);
        if (!b.isNumber)
            literal = QLatin1Char('\'') + literal.replace(QLatin1Char('\''), QStringLiteral("''"))
                      + QLatin1Char('\'');
        // Longer names first would matter for :a and :ab; the program's
        // statements have no such pairs.
        text.replace(QLatin1String(b.name), literal);
    }
    return text;
}

// ---- Timing ------------------------------------------------------------------------

namespace {
double seconds(const QElapsedTimer &t) { return double(t.nsecsElapsed()) * 1e-9; }
} // namespace

void timeRounds(benchmark::State &state, const std::function<void()> &op,
                const std::function<void()> &before)
{
    MemoryProbe probe;
    if (before)
        before();
    // The warm-up round is untimed but still probed, so its memory counts in the reported worst
    // values.
    probe.start();
    op();
    probe.stop();
    for (auto _ : state) {
        if (before)
            before();
        probe.start();
        QElapsedTimer t;
        t.start();
        op();
        // Only op() is timed; before() and the probe stay outside the timer. add() sets
        // UseManualTime, so this time is what the benchmark reports.
        state.SetIterationTime(seconds(t));
        probe.stop();
    }
    reportMemory(state, probe);
}

void timeCli(benchmark::State &state, const QString &db, const QStringList &statements,
             bool subtractOpen, const std::function<void()> &before)
{
    if (!haveSqlcipherCli()) {
        skip(state, QStringLiteral("no sqlcipher command (apt-get install sqlcipher)"));
        return;
    }
    double open = 0;
    if (subtractOpen) {
        // Starts from a large sentinel and keeps the fastest of three trivial runs, e.g. 0.042,
        // 0.038 and 0.040 give 0.038 s.
        open = 1e9;
        for (int i = 0; i < 3; ++i) {
            const ChildRun r =
                runSqlcipher(db, {QStringLiteral("select count(*) from sqlite_master")});
            if (!r.ok) {
                skip(state, r.error);
                return;
            }
            open = std::min(open, r.seconds);
        }
    }
    double peak = 0;
    if (before)
        before();
    // One untimed run that is not counted in the peak; a failure here skips the benchmark before
    // any round.
    const ChildRun warm = runSqlcipher(db, statements);
    if (!warm.ok) {
        skip(state, warm.error);
        return;
    }
    for (auto _ : state) {
        if (before)
            before(); // the time is the child's: this is outside it
        const ChildRun r = runSqlcipher(db, statements);
        if (!r.ok) {
            skip(state, r.error);
            return;
        }
        // Clamped to 1 ns, so a round faster than the open estimate (0.035 − 0.038) still reports
        // a positive time.
        state.SetIterationTime(std::max(1e-9, r.seconds - open));
        peak = std::max(peak, r.maxResidentMB);
    }
    state.counters["peak_MB"] = peak;
    // grow_MB gets the same value as peak_MB.
    state.counters["grow_MB"] = peak;
    state.counters["open_ms"] = open * 1e3;
}

// ---- The program ------------------------------------------------------------------

struct BenchProgram::Folder {
    // Kept behind a private struct so that the header names no folder type.
    explicit Folder(const QString &database) : folder(database) {}
    testsupport::ProgramFolder folder;
};

BenchProgram::BenchProgram(const QString &database)
    : m_folder(std::make_unique<Folder>(database)),
      m_msgs(std::make_unique<testsupport::MsgRecorder>())
{}

BenchProgram::~BenchProgram()
{
    // The bare connection on the same file is closed before the program is stopped.
    m_bare.reset();
    stop();
}

BenchProgram::StartTimes BenchProgram::start()
{
    // A second start() stops the running program first.
    stop();
    StartTimes times;
    QElapsedTimer clock;
    clock.start();
    m_program = testsupport::startProgram(print::wiring());
    const qint64 created = clock.nsecsElapsed();
    qint64 loginFrom = 0, loginTo = 0;
    {
        testsupport::DialogAnswers answers;
        // The handler reads the same clock just before and after the login, which splits the
        // dialog's work out of the show() time; answers only lives through show().
        answers.handlers[QStringLiteral("Formlogin")] = [&](QDialog *d) {
            loginFrom = clock.nsecsElapsed();
            const int result = testsupport::logInAsDefaultOperator(d);
            loginTo = clock.nsecsElapsed();
            return result;
        };
        m_program->show();
    }
    const qint64 listed = clock.nsecsElapsed();
    QCoreApplication::processEvents();
    const qint64 painted = clock.nsecsElapsed();
    // A loginFrom of zero means the handler never ran; the recorded message texts are added to the
    // error.
    if (!app::state().LoginOk || !loginFrom)
        fail(QStringLiteral("the login did not succeed: ")
             + m_msgs->texts().join(QLatin1Char('|')));
    times.createSeconds = double(created) * 1e-9;
    // With created 0.2 s, loginFrom 0.25, loginTo 0.4, listed 0.9 and painted 1.0, this gives 0.2,
    // 0.05, 0.15, 0.5 and 0.1 s, which sum to 1.0.
    times.connectSeconds = double(loginFrom - created) * 1e-9;
    times.loginSeconds = double(loginTo - loginFrom) * 1e-9;
    times.listSeconds = double(listed - loginTo) * 1e-9;
    times.paintSeconds = double(painted - listed) * 1e-9;
    return times;
}

void BenchProgram::stop()
{
    if (!m_program)
        return;
    m_program.reset();
    app::resetTerminateRequest();
}

void BenchProgram::checkMessages(const QStringList &expected)
{
    QStringList unexpected;
    // Each recorded text missing from expected counts, duplicates included; the recorder is
    // cleared before any throw, so the next check starts empty.
    for (const QString &t : m_msgs->texts())
        if (!expected.contains(t))
            unexpected << t;
    m_msgs->clear();
    if (!unexpected.isEmpty())
        fail(QStringLiteral("message: ") + unexpected.join(QStringLiteral(" | ")));
}

app::TFormmain *BenchProgram::mainWindow() const
{
    return m_program ? m_program->mainWindow() : nullptr;
}

entry::EntryPage *BenchProgram::entryPage() const
{
    return mainWindow() ? mainWindow()->entryPage() : nullptr;
}

QString BenchProgram::folder() const { return m_folder->folder.dir(); }

QString BenchProgram::databasePath() const { return m_folder->folder.databasePath(); }

sqlite3 *BenchProgram::connection() const { return app::dbhouse()->adoacccon.handle(); }

sqlite3 *BenchProgram::bare()
{
    // Created on first use, starting the program when needed so that its settings can be copied.
    // It then stays open across stop() and start() until destruction.
    if (!m_bare) {
        if (!m_program)
            start();
        m_bare = std::make_unique<BareConnection>(databasePath(), connectionPragmas(connection()));
    }
    return m_bare->handle();
}

// ---- Registration and main ----------------------------------------------------------

void atExit(std::function<void()> f) { exitList().push_back(std::move(f)); }

benchmark::internal::Benchmark *add(const std::string &op, const std::string &variant, int size,
                                    SizedBenchmark fn)
{
    // For example, "list", "bare" and 10000 give "list/bare/10000".
    const std::string name = op + "/" + variant + "/" + std::to_string(size);
    return benchmark::RegisterBenchmark(name.c_str(),
                                        [fn, size](benchmark::State &state) {
                                            try {
                                                fn(state, size);
                                            } catch (const std::exception &e) {
                                                state.SkipWithError(e.what());
                                            }
                                        })
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime();
}

void skip(benchmark::State &state, const QString &why)
{
    // The caller must still return after this; timeCli does so right away.
    state.SkipWithError(why.toUtf8().constData());
}

namespace {
QtMessageHandler g_previousHandler = nullptr;

// The offscreen platform's notes on what it cannot do say nothing here.
void quietHandler(QtMsgType type, const QMessageLogContext &context, const QString &msg)
{
    // Only messages that start with this text are dropped; all others pass to the previous handler
    // when there is one.
    if (msg.startsWith(QLatin1String("This plugin does not support")))
        return;
    if (g_previousHandler)
        g_previousHandler(type, context, msg);
}
} // namespace

int benchMain(int argc, char **argv, const std::function<void()> &atEnd)
{
    // Installed before the application is built, so messages during setup are filtered too.
    g_previousHandler = qInstallMessageHandler(quietHandler);
    testsupport::prepareEnvironment();
    testsupport::TestApp app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // Unknown arguments end the program with status 1 before any benchmark runs.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    // Runs last-registered first, while the application still exists and before atEnd; fixtureFor
    // registers its reset when it first creates a fixture.
    for (auto it = exitList().rbegin(); it != exitList().rend(); ++it)
        (*it)();
    exitList().clear();
    if (atEnd)
        atEnd();
    benchmark::Shutdown();
    return 0;
}

// ---- A table filled by one statement ----------------------------------------------------

void fillWaybills(db::Connection &conn, const WaybillFill &f)
{
    // The recursive CTE counts i from 1 to :rows. Row i gets the date (i % :days) days before
    // today at midnight, so with 730 days row 731 is one day back. The telephone for i = 42 is
    // "13800000042".
    db::Query q(&conn);
    q.sql().add(
        "insert into tb_ddb(hbxh,tbyhm,sfrxm,sfrdwmc,sfrdz,sfsf,sfsq,sfdq,sjh,dhhm,csmc,"
        "yzbm,qtsm,mcdp,kddh,ddh,fhnr,gmsl,weight,strkdfy,kdmc,sfdy,sfxz,dysj,sjcjrq,"
        "cjrq,dcjrq,qzbz,bz,mfbz,ys,cm,cpmc,cpxhgg,hh,sfth,tcmc,xsdj,ddzt,hjje,kdps,kdfy,"
        "zzk,ssfl,cppy,kdcbfy,ywy,mjfkfs,cpcbj,mjxz,zrealje,sffk,sffh,sfthth,sfhf,sfgb,"
        "sfck,xjjs,xyjs)"
        " with recursive n(i) as (select 1 union all select i+1 from n where i < :rows),"
        " d(i, day) as (select i, date('now', 'localtime', '-'||(i % :days)||' days')"
        "||' 00:00:00' from n)"
        " select i, '收件人'||i, '收件人'||i, '某某公司'||(i%97),"
        " '广东省深圳市南山区科技园'||i||'号', '广东省', '深圳市', '南山区',"
        " '138'||substr('0000000'||i,-8), '0755-'||substr('0000000'||i,-8), '深圳', '518000',"
        " '', '寄件人'||(i % :senders), 'KD'||substr('000000000'||i,-10), 'DD'||i, '衣服', 1,"
        " '1.5', '12', '', 0, :ticked, '', day, day, day,"
        " '','','','','','','','',0,'',0,'',0,'',0,0,'','',0,'','',0,'',0,"
        " '否','否','否','否','否','否','','' from d");
    q.paramByName("rows") = f.rows;
    q.paramByName("days") = f.days;
    // Clamped to at least 1, because i % 0 in SQLite gives NULL.
    q.paramByName("senders") = std::max(1, f.senders);
    q.paramByName("ticked") = f.ticked;
    q.execSQL();
}

// ---- The drawing floor -------------------------------------------------------

void drawPagesPlainly(const report::PreparedReport &prepared, QPagedPaintDevice &device,
                      QPainter &p, double dpmm)
{
    // Fonts and device-unit boxes are built once per print; index k matches t.objects and the text
    // list of every page, so each page needs one string per object.
    const report::ReportTemplate &t = prepared.layout;
    QVector<QFont> fonts;
    QVector<QRectF> rects;
    for (const report::ReportObject &ob : t.objects) {
        fonts << report::objectFont(ob.font, dpmm, device.logicalDpiY());
        const QRectF mm = report::objectRectMm(t.page, ob);
        // Millimetres are scaled by dpmm, so at 10 dots per mm a box 25 mm from the left starts at
        // 250.
        rects << QRectF(mm.topLeft() * dpmm, mm.size() * dpmm);
    }
    for (int page = 0; page < prepared.pageCount(); ++page) {
        // A new page comes between pages only, since the device starts on the first page.
        if (page > 0)
            device.newPage();
        const QStringList &texts = prepared.pages[page];
        for (int k = 0; k < t.objects.size(); ++k) {
            const report::ReportObject &ob = t.objects[k];
            if (ob.kind != report::ReportObject::Text) {
                // The pen width is the object's line width in mm, scaled; a Line runs diagonally
                // across its box from top-left to bottom-right, and other non-text kinds draw as a
                // rectangle.
                p.setPen(QPen(Qt::black, ob.lineWidth * dpmm));
                if (ob.kind == report::ReportObject::Line)
                    p.drawLine(rects[k].topLeft(), rects[k].bottomRight());
                else
                    p.drawRect(rects[k]);
                continue;
            }
            const QString &text = texts[k];
            if (text.isEmpty())
                continue;
            // Width 0 is a cosmetic pen, one device pixel whatever the scale.
            p.setPen(QPen(Qt::black, 0));
            p.setFont(fonts[k]);
            p.drawText(rects[k], int(ob.align) | (ob.wordWrap ? Qt::TextWordWrap : 0), text);
        }
    }
}

} // namespace benchsupport
