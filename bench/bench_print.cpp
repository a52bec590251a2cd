// A batch print on a generated database with every waybill listed and
// ticked: the staging of the ticked waybills (emptying, per waybill the
// sender look-up and the insert, the staged rows opened) and the marking of
// the staged rows (one update each, the list read again), as the program
// does them, beside the same statements run bare through sqlite3 on the
// program's connection: each statement prepared once and bound per row,
// staging in one transaction and marking in one transaction.
//
// 1,000 waybills; 100,000 too when TESMARK_BENCH_BIG or TESMARK_BENCH_1M is
// set. The two times and their ratio are printed at the end.
#include "BenchSupport.h"

#include "app/DataModule.h"
#include "core/Convert.h"
#include "db/Query.h"
#include "print/CourierTable.h"
#include "print/PrintCommands.h"
#include "print/Staging.h"

#include <QDate>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <map>

using namespace benchsupport;

namespace {

const print::CourierProfile &courier() { return print::courierTable()[13]; }

// The list every waybill is staged from: all entered since 2000.
const char *const kList = "select * from tb_ddb where sjcjrq>= :rq0 \n order by iid ";
const char *const kSender = "select * from tb_fhrxxb where tbyhm= :tbyhm  ";
const char *const kEmpty = "delete from tb_fhzb ";
const char *const kUpdate = "update tb_ddb set kdmc= :kdmc,sfdy= :sfdy where hbxh= :hbxh ";
const QDate kFrom(2000, 1, 1);

struct Fixture {
    BenchProgram prog;

    explicit Fixture(int size) : prog(generatedDatabase({size}))
    {
        prog.start();
        prog.checkMessages();
        bareExec(prog.connection(), "update tb_ddb set sfxz=1");
        db::Query &list = app::dbhouse()->qalldd;
        app::setSql(list, {"select * from tb_ddb where sjcjrq>= :rq0 ", " order by iid "});
        list.paramByName(QStringLiteral("rq0")) = kFrom;
        list.open();
        if (list.recordCount() != size)
            throw std::runtime_error("not every waybill is listed");
    }
};

// Fastest round and peak memory of each variant, per size, for the summary.
struct Result {
    double seconds = 0;
    double peakMB = 0;
    double growMB = 0;
};
std::map<int, std::map<std::string, Result>> &results()
{
    static std::map<int, std::map<std::string, Result>> r;
    return r;
}

void timed(benchmark::State &state, int size, const char *variant, const std::function<void()> &op)
{
    double fastest = 1e30;
    timeRounds(state, [&] {
        QElapsedTimer t;
        t.start();
        op();
        fastest = std::min(fastest, double(t.nsecsElapsed()) * 1e-9);
    });
    results()[size][variant] = {fastest, state.counters["peak_MB"], state.counters["grow_MB"]};
    state.counters["per_waybill_us"] = fastest / size * 1e6;
}

void ProgramBatchPrint(benchmark::State &state, int size)
{
    Fixture &f = fixtureFor<Fixture>(size);
    timed(state, size, "program", [&] {
        if (!print::stageSelectedWaybills(courier()))
            throw std::runtime_error("nothing staged");
        print::MarkWaybillsPrinted();
        f.prog.checkMessages();
    });
    if (app::dbhouse()->qkdst.recordCount() != size)
        skip(state, QStringLiteral("staged %1 rows").arg(app::dbhouse()->qkdst.recordCount()));
}

// ---- the bare statements -----------------------------------------------------

sqlite3_stmt *prepare(sqlite3 *db, const QByteArray &sql)
{
    sqlite3_stmt *st = nullptr;
    if (sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &st, nullptr) != SQLITE_OK)
        throw std::runtime_error(sqlite3_errmsg(db));
    return st;
}

void step(sqlite3 *db, sqlite3_stmt *st)
{
    if (sqlite3_step(st) != SQLITE_DONE)
        throw std::runtime_error(sqlite3_errmsg(db));
    sqlite3_reset(st);
}

int columnOf(sqlite3_stmt *st, const char *name)
{
    for (int c = 0; c < sqlite3_column_count(st); ++c)
        if (qstricmp(sqlite3_column_name(st, c), name) == 0)
            return c;
    throw std::runtime_error(std::string("no column ") + name);
}

int paramOf(sqlite3_stmt *st, const QString &name)
{
    const int i = sqlite3_bind_parameter_index(st, (":" + name).toUtf8().constData());
    if (i == 0)
        throw std::runtime_error("no parameter " + name.toStdString());
    return i;
}

void bindColumnText(sqlite3_stmt *to, int param, sqlite3_stmt *from, int column)
{
    const unsigned char *text = from ? sqlite3_column_text(from, column) : nullptr;
    if (text)
        sqlite3_bind_text(to, param, reinterpret_cast<const char *>(text),
                          sqlite3_column_bytes(from, column), SQLITE_STATIC);
    else
        sqlite3_bind_text(to, param, "", 0, SQLITE_STATIC);
}

void bareStaging(sqlite3 *db, int size)
{
    // Staged column -> waybill column, or sender column (prefix "s.").
    const std::pair<const char *, const char *> sources[] = {
        {"tbyhm", "tbyhm"},     {"sjcjrq", "sjcjrq"},   {"kddh", "kddh"},      {"kdmc", "kdmc"},
        {"sfrdz", "sfrdz"},     {"sfsf", "sfsf"},       {"sfsq", "sfsq"},      {"sfdq", "sfdq"},
        {"sfrxm", "sfrxm"},     {"sjh", "sjh"},         {"dhhm", "dhhm"},      {"hbxh", "hbxh"},
        {"fhrxm", "s.jjr"},     {"fhrdz", "s.jjrdz"},   {"fhrsjhm", "s.sjhm"}, {"fhrdhhm", "s.dh"},
        {"fhrq", "sjcjrq"},     {"fhrdw", "s.dwmc"},    {"ddh", "ddh"},        {"fhjbr", "s.jbr"},
        {"fhnr", "fhnr"},       {"zsl", "gmsl"},        {"xjjs", "xjjs"},      {"xyjs", "xyjs"},
        {"strkdfy", "strkdfy"}, {"sfrdwmc", "sfrdwmc"}, {"weight", "weight"},  {"fhrsq", "s.csmc"},
        {"brqm", "s.bzsm"},     {"yzbm", "yzbm"},       {"fhryzbm", "s.yzbm"},
    };
    bareExec(db, "BEGIN IMMEDIATE");
    bareExec(db, kEmpty);
    sqlite3_stmt *list = prepare(db, kList);
    sqlite3_stmt *sender = prepare(db, kSender);
    sqlite3_stmt *insert =
        prepare(db, print::insertLines(print::FieldSet::PostcodeFieldSet).join('\n').toUtf8());
    const QByteArray from = core::dbDateText(kFrom).toUtf8();
    sqlite3_bind_text(list, 1, from.constData(), int(from.size()), SQLITE_STATIC);
    // Positions resolved once.
    struct Slot {
        int param;
        bool fromSender;
        int column;
    };
    std::vector<Slot> targets;
    for (const auto &[staged, source] : sources) {
        const bool s = qstrncmp(source, "s.", 2) == 0;
        targets.push_back({paramOf(insert, QLatin1String(staged)), s,
                           columnOf(s ? sender : list, s ? source + 2 : source)});
    }
    const int tick = columnOf(list, "sfxz"), mcdp = columnOf(list, "mcdp");
    const int hbxhParam = paramOf(insert, QStringLiteral("hbxh"));
    const int hbxhColumn = columnOf(list, "hbxh");
    int rc;
    while ((rc = sqlite3_step(list)) == SQLITE_ROW) {
        if (!sqlite3_column_int(list, tick))
            continue;
        sqlite3_reset(sender);
        bindColumnText(sender, 1, list, mcdp);
        const bool found = sqlite3_step(sender) == SQLITE_ROW;
        for (const Slot &s : targets)
            bindColumnText(insert, s.param, s.fromSender ? (found ? sender : nullptr) : list,
                           s.column);
        sqlite3_bind_int64(insert, hbxhParam, sqlite3_column_int64(list, hbxhColumn));
        step(db, insert);
    }
    sqlite3_finalize(insert);
    sqlite3_finalize(sender);
    sqlite3_finalize(list);
    if (rc != SQLITE_DONE)
        throw std::runtime_error(sqlite3_errmsg(db));
    bareExec(db, "COMMIT");
    // The staged rows opened for the preview.
    if (bareSelect(db, print::StagedRowsInOrderSql) != size)
        throw std::runtime_error("not every waybill staged");
}

void bareMarking(sqlite3 *db)
{
    bareExec(db, "BEGIN IMMEDIATE");
    sqlite3_stmt *staged = prepare(db, print::StagedRowsInOrderSql);
    sqlite3_stmt *update = prepare(db, kUpdate);
    const QByteArray name = courier().batchCourierName().toUtf8();
    sqlite3_bind_text(update, 1, name.constData(), int(name.size()), SQLITE_STATIC);
    sqlite3_bind_int(update, 2, 1);
    const int hbxh = columnOf(staged, "hbxh");
    int rc;
    while ((rc = sqlite3_step(staged)) == SQLITE_ROW) {
        sqlite3_bind_int64(update, 3, sqlite3_column_int64(staged, hbxh));
        step(db, update);
    }
    sqlite3_finalize(update);
    sqlite3_finalize(staged);
    if (rc != SQLITE_DONE)
        throw std::runtime_error(sqlite3_errmsg(db));
    bareExec(db, "COMMIT");
    // The list read again.
    bareSelect(db, kList, {Bind::date(":rq0", kFrom)});
}

void BareBatchPrint(benchmark::State &state, int size)
{
    Fixture &f = fixtureFor<Fixture>(size);
    sqlite3 *db = f.prog.connection();
    timed(state, size, "bare", [&] {
        bareStaging(db, size);
        bareMarking(db);
    });
}

void summary()
{
    for (const auto &[size, r] : results()) {
        const auto p = r.find("program"), b = r.find("bare");
        if (p == r.end() || b == r.end())
            continue;
        std::printf("batch print of %d waybills (staging and marking): program %.3f s, "
                    "one-transaction baseline %.3f s, ratio %.2f; peak memory %.0f MB "
                    "(program grew %.1f MB, baseline %.1f MB)\n",
                    size, p->second.seconds, b->second.seconds,
                    p->second.seconds / b->second.seconds, p->second.peakMB, p->second.growMB,
                    b->second.growMB);
    }
}

const bool registered = [] {
    std::vector<int> sizes{1000};
    if (!qEnvironmentVariableIsEmpty("TESMARK_BENCH_BIG")
        || !qEnvironmentVariableIsEmpty("TESMARK_BENCH_1M"))
        sizes.push_back(100000);
    for (int size : sizes) {
        const int rounds = size > 10000 ? 1 : 5;
        add("batchprint", "program", size, ProgramBatchPrint)->Iterations(rounds);
        add("batchprint", "bare", size, BareBatchPrint)->Iterations(rounds);
    }
    return true;
}();

} // namespace

int main(int argc, char **argv) { return benchMain(argc, argv, summary); }
